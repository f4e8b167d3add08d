// Placeholder bodies; the scene is implemented in this file.
#include "scenes.h"

void SpiralWebInit() {}
void SpiralWebRender() {}
void SpiralWebPost() {}
