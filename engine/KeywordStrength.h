#pragma once

// The strength of a keyword from its 1-based positions in the Google, Yahoo and
// Bing answers (0: not listed): 1/g + 0.6, then + 1/y + 0.5, then + 1/b + 0.5,
// each sum rounded to single precision as it is stored.
float KeywordStrength(int google, int yahoo, int bing);
