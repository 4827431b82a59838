#pragma once

// The full-screen ad that follows choosing a character. The ad components connect it to
// UnityAdsFull::Instance()->ShowAd(); until they are part of the game it shows nothing.
void ShowFullScreenAd();
