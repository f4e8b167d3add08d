// Placeholder bodies; the scene is implemented in this file.
#include "scenes.h"

void LightRingsInit() {}
void LightRingsRender() {}
void LightRingsPost() {}
