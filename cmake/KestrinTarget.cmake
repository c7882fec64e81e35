# Settings every Kestrin target shares.
function(kestrin_configure_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KESTRIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # The report prints ratios to 15 digits and compares them with the range
  # ends, so every sum and quotient must round exactly as written: no fused
  # multiply-add, no fast-math reordering.
  target_compile_options(${target} PUBLIC -ffp-contract=off -fno-fast-math)
  if(KESTRIN_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-sanitize-recover=all
                                            -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(KESTRIN_FUZZ)
    target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link)
  endif()
endfunction()
