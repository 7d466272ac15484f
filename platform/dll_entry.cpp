// The DLL's load entry: there is nothing to set up or tear down, so every
// notification reports success.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
