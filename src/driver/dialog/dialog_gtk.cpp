// dialog_gtk.cpp - the "Config" dialog on GTK 3. Widgets are placed from the
// template in dialog units; their signals become the model's messages, and
// the model alone decides what a click or key means.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "dialog.h"
#include "dialog_model.h"

namespace {

// Pixels per dialog unit; a toolkit font is larger than the classic 8-point one.
constexpr int kUnitX = 2;
constexpr int kUnitY = 2;
// A drop-down list's template height includes its open list; closed it is one line.
constexpr int kDropDownLineUnits = 12;

DialogModel dialog;

void EndIfDone() {
  if (dialog.outcome != kDialogOpen) gtk_main_quit();
}

void OnClicked(GtkWidget*, gpointer id) {
  DialogCommand(&dialog, GPOINTER_TO_INT(id));
  EndIfDone();
}

void OnSelected(GtkComboBox* list, gpointer) {
  DialogSelect(&dialog, gtk_combo_box_get_active(list));
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
  DialogClose(&dialog);
  EndIfDone();
  return TRUE;
}

gboolean OnKey(GtkWidget* window, GdkEventKey* event, gpointer) {
  switch (event->keyval) {
    case GDK_KEY_Escape:
      DialogCommand(&dialog, kDialogEscape);
      EndIfDone();
      return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
      // A focused push button takes Enter itself; anywhere else it means "Go!".
      GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
      if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus)) return FALSE;
      DialogCommand(&dialog, kDialogGo);
      EndIfDone();
      return TRUE;
    }
    default: return FALSE;
  }
}

GtkWidget* MakeControl(const DialogControl& c, GtkWidget* window) {
  GtkWidget* widget = nullptr;
  switch (c.kind) {
    case kDefaultPushButton:
    case kPushButton:
      widget = gtk_button_new_with_label(c.text);
      g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), GINT_TO_POINTER(c.id));
      if (c.kind == kDefaultPushButton) {
        gtk_widget_set_can_default(widget, TRUE);
        gtk_window_set_default(GTK_WINDOW(window), widget);
      }
      break;
    case kDropDownList:
      widget = gtk_combo_box_text_new();
      for (const DialogResolution& r : kDialogResolutions) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(widget), r.text);
      }
      gtk_combo_box_set_active(GTK_COMBO_BOX(widget), dialog.selection);
      g_signal_connect(widget, "changed", G_CALLBACK(OnSelected), nullptr);
      break;
    case kAutoCheckBox: {
      widget = gtk_check_button_new_with_label(c.text);
      bool mark = c.id == kDialogFullscreen  ? dialog.fullscreenMark
                  : c.id == kDialogTrueColor ? dialog.trueColorMark
                                             : dialog.musicMark;
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), mark);
      g_signal_connect(widget, "toggled", G_CALLBACK(OnClicked), GINT_TO_POINTER(c.id));
      break;
    }
    case kStaticLeft:
    case kStaticCentre:
      widget = gtk_label_new(c.text);
      gtk_label_set_xalign(GTK_LABEL(widget), c.kind == kStaticLeft ? 0.0f : 0.5f);
      break;
    case kGroupBox: widget = gtk_frame_new(c.text); break;
  }
  return widget;
}

// Puts a control at its template place; a control taller than its box (the
// toolkit's font and padding) keeps its box's centre line.
void PlaceControl(GtkWidget* fixed, GtkWidget* widget, const DialogControl& c) {
  int boxHeight = (c.kind == kDropDownList ? kDropDownLineUnits : c.height) * kUnitY;
  gtk_widget_set_size_request(widget, c.width * kUnitX, c.kind == kGroupBox ? boxHeight : -1);
  int natural = 0;
  gtk_widget_get_preferred_height(widget, nullptr, &natural);
  int height = std::max(natural, boxHeight);
  gtk_widget_set_size_request(widget, c.width * kUnitX, height);
  gtk_fixed_put(GTK_FIXED(fixed), widget, c.x * kUnitX, c.y * kUnitY + (boxHeight - height) / 2);
}

void (*onShown)();

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer) {
  if (onShown) std::exchange(onShown, nullptr)();
  return FALSE;
}

}  // namespace

bool RunStartupDialog(ShowSettings* settings, void (*shown)()) {
  // GTK would otherwise switch the whole process to the user's locale, and
  // with it how every later printf and strtod writes and reads numbers.
  gtk_disable_setlocale();
  if (!gtk_init_check(nullptr, nullptr)) return false;

  DialogInit(&dialog, settings);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), kDialogFrame.caption);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_move(GTK_WINDOW(window), kDialogFrame.x * kUnitX, kDialogFrame.y * kUnitY);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, kDialogFrame.width * kUnitX, kDialogFrame.height * kUnitY);
  gtk_container_add(GTK_CONTAINER(window), fixed);

  GList* tabOrder = nullptr;
  GtkWidget* first = nullptr;
  for (const DialogControl& c : kDialogControls) {
    GtkWidget* widget = MakeControl(c, window);
    PlaceControl(fixed, widget, c);
    if (c.tabStop) {
      tabOrder = g_list_append(tabOrder, widget);
      if (!first) first = widget;
    }
  }
  // GTK orders Tab by position on screen; the dialog's order is the template's.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), tabOrder);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(tabOrder);
  gtk_widget_grab_focus(first);

  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), nullptr);
  onShown = shown;
  g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), nullptr);
  gtk_widget_show_all(window);
  gtk_main();

  gtk_widget_destroy(window);
  while (gtk_events_pending()) gtk_main_iteration();
  if (dialog.outcome == kDialogQuit) {
    // Without exit handlers: the GL driver may still be loading on its worker.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return true;
}
