/*
 * Defines the one shared settings value, starting from the defaults in settings.h.
 */
#include "settings.h"

ShowSettings showSettings = kDefaultShowSettings;
