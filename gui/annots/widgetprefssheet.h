// The modal properties sheet of one form field of the page: its General, Appearance, options and
// Action pages, each writing its changes into the field record and dictionary.
#pragma once

class CAnnotWidget;
class COrvaloUnekView;

// Runs the sheet for the widget of the view (no Apply button); IDOK or IDCANCEL.
int RunWidgetPrefsSheet(COrvaloUnekView* view, CAnnotWidget* widget);
