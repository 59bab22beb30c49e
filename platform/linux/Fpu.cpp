#include "platform/Fpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fenv.h>
#include <fpu_control.h>
#endif

namespace platform {

void setFpuControlWord(unsigned short word) {
#if defined(__i386__) || defined(__x86_64__)
    feclearexcept(FE_ALL_EXCEPT);
    const fpu_control_t cw = word;
    _FPU_SETCW(cw);
    // Also the process's default word, which glibc keeps here.
    __fpu_control = cw;
#else
    (void)word;
#endif
}

} // namespace platform
