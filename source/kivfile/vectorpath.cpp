// The choice of the arithmetic path. See vectorpath.h.
#include "vectorpath.h"

// Constant-initialised: a test's static initialiser may select a path before this file's
// own initialisers would run.
static int32_t gVectorPath = -1;

static int32_t ProcessorHasAvx2()
{
#if KIV_HAVE_AVX2_PATH
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return 0;
#endif
}

int32_t KivVectorPath()
{
    if (gVectorPath < 0)
        gVectorPath = ProcessorHasAvx2() ? KIV_VECTOR_AVX2 : KIV_VECTOR_PORTABLE;
    return gVectorPath;
}

int32_t KivSelectVectorPath(int32_t path)
{
    gVectorPath = path == KIV_VECTOR_AVX2 && ProcessorHasAvx2() ? KIV_VECTOR_AVX2 : KIV_VECTOR_PORTABLE;
    return gVectorPath;
}
