// The natural logarithm from the C runtime DLL (msvcrt.dll) on Windows.
//
// mingw-w64 links its own static log ahead of the DLL's: that one evaluates
// in x87 extended arithmetic (fyl2x) and rounds to double, so its last bit
// follows whatever precision control the host process left in the x87
// control word (53 bits under the Windows x64 default, 64 bits after a
// mingw program's start-up). Defining log here keeps that object out of the
// link and forwards every call to the DLL's own SSE2 log, whose result does
// not depend on the host's x87 state.
extern "C" {

extern double (*__imp_log)(double);

double log(double x) {
    return __imp_log(x);
}

}  // extern "C"
