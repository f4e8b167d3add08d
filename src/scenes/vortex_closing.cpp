// Placeholder bodies; the scene is implemented in this file.
#include "scenes.h"

void VortexInit() {}
void VortexRender() {}
void VortexPost() {}
void ClosingInit() {}
void ClosingRender() {}
void ClosingPost() {}
