#!/bin/sh
# Fails when a module's code holds a fused multiply-add instruction (FMA3 or
# FMA4: vfmadd..., vfmsub..., vfnmadd..., vfnmsub..., vfmaddsub...). Every
# product in the kernels, in every SIMD path, is rounded before it is added.
#   check_no_fma.sh OBJDUMP MODULE
set -e
listing=$("$1" -d --no-show-raw-insn "$2")
found=$(printf '%s\n' "$listing" | grep -E '[[:space:]]vfn?m(add|sub)' || true)
if [ -n "$found" ]; then
    printf '%s\n' "fused multiply-add in $2:" "$found" | head -20
    exit 1
fi
echo "no fused multiply-add in $2"
