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
  # A program needs only the libraries it calls: the loader's work at each
  # start grows with every library and relocation it has, and a form-only
  # kestrin-report does little more than start. Packed relative relocations
  # (-z pack-relative-relocs) would save the loader a third of a percent
  # more, but make the programs need a glibc symbol version that
  # dpkg-shlibdeps does not put in the package's Depends.
  target_link_options(${target} PRIVATE LINKER:-O1 LINKER:--as-needed)
  # As Debian's packages are built (dpkg-buildflags with hardening=+all;
  # PIE is the compiler's default there): a canary in functions with local
  # arrays, checked variants of the C library's string and memory
  # functions, no printf format from data, and relocations made read-only
  # once all are done at start.
  if(KESTRIN_HARDEN)
    target_compile_options(${target} PRIVATE -fstack-protector-strong -Wformat
                                             -Werror=format-security)
    target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
  endif()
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
