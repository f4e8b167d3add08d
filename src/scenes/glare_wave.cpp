// Placeholder bodies; the scene is implemented in this file.
#include "scenes.h"

void GlareWaveInit() {}
void GlareWaveRender() {}
void GlareWavePost() {}
