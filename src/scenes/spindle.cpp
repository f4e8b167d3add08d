// Placeholder bodies; the scene is implemented in this file.
#include "scenes.h"

void SpindleInit() {}
void SpindleRender() {}
void SpindlePost() {}
