// Placeholder bodies; the scene is implemented in this file.
#include "scenes.h"

void OpeningInit() {}
void OpeningRenderA() {}
void OpeningRenderB() {}
void OpeningPost() {}
