#include "engine/KeywordStrength.h"

float KeywordStrength(int google, int yahoo, int bing)
{
    // The Google weight is the single-precision 0.6; every sum is formed in
    // extended precision and rounded to float, so ties land where they always did.
    const long double googleWeight = static_cast<long double>(0.6f);
    float s = 0.0f;
    if (google != 0)
        s = static_cast<float>(1.0L / google + googleWeight);
    if (yahoo != 0)
        s = static_cast<float>(static_cast<long double>(s) + 1.0L / yahoo + 0.5L);
    if (bing != 0)
        s = static_cast<float>(static_cast<long double>(s) + 1.0L / bing + 0.5L);
    return s;
}
