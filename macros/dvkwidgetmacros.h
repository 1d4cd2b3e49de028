// The form widget names of export templates: WIDGETEXPORTVALUE, WIDGETINDEX, WIDGETKEY and
// WIDGETOPTION write nothing, so templates made for form fields expand; ISEQUAL chooses between
// two texts. Buffered, so what ISEQUAL writes passes through the output map.
#pragma once

struct Srep;

// WIDGETEXPORTVALUE, WIDGETINDEX, ISEQUAL, WIDGETKEY, WIDGETOPTION. 0 or the first failure.
int registerWidgetMacros(Srep* engine);
