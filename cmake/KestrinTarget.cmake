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
  # GCC leaves float-cast-overflow out of "undefined"; a mass or count too big
  # for the integer it is cast to is exactly the fault the search must not make.
  if(KESTRIN_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined,float-cast-overflow
                                            -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined,float-cast-overflow)
  endif()
  if(KESTRIN_FUZZ)
    target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link)
  endif()
endfunction()
