// dialog_web.cpp - the "Config" dialog as an HTML form. Controls are placed
// from the template in dialog units, as the GTK view places them; their
// events become the model's messages, and the model alone decides what a
// click or key means. The page has no close box: closing the tab is that.
#include <emscripten/emscripten.h>

#include <string>
#include <utility>

#include "dialog_model.h"
#include "dialog_web.h"

namespace {

constexpr int kUnit = 2;  // pixels per dialog unit, as the GTK view
// A drop-down list's template height includes its open list; closed it is one line.
constexpr int kDropDownLineUnits = 12;

DialogModel dialog;
void (*onClosed)(bool go);

// The bodies are JavaScript, which the C++ formatter breaks (=== into == =).
// clang-format off
EM_JS(void, OpenForm, (const char* caption, int width, int height), {
  var form = document.createElement('form');
  form.id = 'kestrel-dialog';
  form.onsubmit = function(event) { event.preventDefault(); };
  var title = document.createElement('div');
  title.className = 'caption';
  title.textContent = UTF8ToString(caption);
  form.appendChild(title);
  var body = document.createElement('div');
  body.className = 'body';
  body.style.width = width + 'px';
  body.style.height = height + 'px';
  form.appendChild(body);
  form.addEventListener('keydown', function(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      Module._KestrelDialogCommand(2);
    } else if (event.key === 'Enter' && !(event.target.tagName === 'BUTTON')) {
      // A focused push button takes Enter itself; anywhere else it means "Go!".
      event.preventDefault();
      Module._KestrelDialogCommand(99);
    }
  });
  document.body.appendChild(form);
});

EM_JS(void, AddControl, (int kind, int id, const char* text, int x, int y, int width, int height,
                         bool tabStop, bool mark, int selection, const char* lines), {
  var body = document.querySelector('#kestrel-dialog .body');
  var label = text ? UTF8ToString(text) : "";
  var element;
  if (kind === 0 || kind === 1) {
    element = document.createElement('button');
    element.type = 'button';
    element.textContent = label;
    element.onclick = function() { Module._KestrelDialogCommand(id); };
  } else if (kind === 2) {
    element = document.createElement('select');
    UTF8ToString(lines).split('\n').forEach(function(line) {
      var option = document.createElement('option');
      option.textContent = line;
      element.appendChild(option);
    });
    element.selectedIndex = selection;
    element.onchange = function() { Module._KestrelDialogSelect(element.selectedIndex); };
  } else if (kind === 3) {
    element = document.createElement('label');
    var box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = mark;
    box.onchange = function() { Module._KestrelDialogCommand(id); };
    element.appendChild(box);
    element.appendChild(document.createTextNode(label));
  } else if (kind === 5) {
    element = document.createElement('fieldset');
    var legend = document.createElement('legend');
    legend.textContent = label;
    element.appendChild(legend);
  } else {
    element = document.createElement('span');
    element.textContent = label;
    element.style.justifyContent = kind === 6 ? 'center' : 'flex-start';
  }
  element.className = 'control';
  element.style.left = x + 'px';
  element.style.top = y + 'px';
  element.style.width = width + 'px';
  element.style.height = height + 'px';
  if (!tabStop) element.tabIndex = -1;
  body.appendChild(element);
  if (kind === 0) element.focus();
});

EM_JS(void, CloseForm, (), {
  var form = document.getElementById('kestrel-dialog');
  if (form) form.remove();
});
// clang-format on

bool Mark(int id) {
  return id == kDialogFullscreen  ? dialog.fullscreenMark
         : id == kDialogTrueColor ? dialog.trueColorMark
                                  : dialog.musicMark;
}

void EndIfDone() {
  if (dialog.outcome == kDialogOpen) return;
  CloseForm();
  std::exchange(onClosed, nullptr)(dialog.outcome == kDialogAccepted);
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void KestrelDialogCommand(int id) {
  if (!onClosed) return;
  DialogCommand(&dialog, id);
  EndIfDone();
}

extern "C" EMSCRIPTEN_KEEPALIVE void KestrelDialogSelect(int line) {
  if (onClosed) DialogSelect(&dialog, line);
}

void OpenStartupDialog(ShowSettings* settings, void (*closed)(bool go)) {
  DialogInit(&dialog, settings);
  onClosed = closed;
  std::string lines;
  for (const DialogResolution& r : kDialogResolutions)
    lines += std::string(lines.empty() ? "" : "\n") + r.text;
  OpenForm(kDialogFrame.caption, kDialogFrame.width * kUnit, kDialogFrame.height * kUnit);
  for (const DialogControl& c : kDialogControls) {
    int height = c.kind == kDropDownList ? kDropDownLineUnits : c.height;
    AddControl(c.kind, c.id, c.text, c.x * kUnit, c.y * kUnit, c.width * kUnit, height * kUnit,
               c.tabStop, c.kind == kAutoCheckBox && Mark(c.id), dialog.selection, lines.c_str());
  }
}
