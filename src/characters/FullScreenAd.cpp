/*
 * The call has an empty body, so it returns without any effect.
 */
#include "characters/FullScreenAd.hpp"

void ShowFullScreenAd() {}
