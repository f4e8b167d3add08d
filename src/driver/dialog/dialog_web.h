// dialog_web.h - the "Config" dialog as an HTML form on the page.
#pragma once

#include "settings.h"

// Shows the form over the page and returns at once; `closed` is called with
// true on "Go!" (or Enter), inside the click's event handler so it may start
// sound and full screen, and with false on Cancel. The form is gone by then.
void OpenStartupDialog(ShowSettings* settings, void (*closed)(bool go));
