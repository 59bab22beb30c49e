#include "platform/Fpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fenv.h>
#include <fpu_control.h>
#endif

namespace platform {

void setFpuControlWord(unsigned short word)
{
#if defined(__i386__) || defined(__x86_64__)
    feclearexcept(FE_ALL_EXCEPT);
    fpu_control_t cw = word;
    _FPU_SETCW(cw);
#else
    (void)word;
#endif
}

} // namespace platform
