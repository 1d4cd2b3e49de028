// The classic bars of the main frame: the tables of tool bars, menus, panes and accelerators, and
// the operations that create the bars and report what they show.
#include <algorithm>
#include <array>
#include <cstring>

#include <wx/artprov.h>
#include <wx/combobox.h>
#include <wx/bmpbndl.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "gui/controls/resource.h"
#include "gui/features/ui/classviewbar.h"
#include "gui/features/ui/collectionpane.h"
#include "gui/annots/annotview.h"
#include "gui/features/ui/differenceview.h"
#include "gui/features/ui/featurepanes.h"
#include "gui/features/ui/thumbnailpane.h"
#include "gui/features/ui/signatureview.h"
#include "gui/shell/customise.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/shell/statusbar.h"
#include "gui/text/rulerbar.h"
#include "gui/text/textformatboxes.h"
#include "platform/folders.h"
#include "platform/gui/strings.h"

// The command map's labels: the tool tips of the bars and the help texts of the menus.
struct CommandLabel {
  // Search key of the table; ids rise from row to row, and GetCommandLabel depends on it.
  unsigned id;
  // UTF-8 text used as it stands for a menu item's help text and a tool's label and tip.
  // CommandBitmap also takes a button's initials from it.
  const char* label;
};
// Rows must stay sorted by id, since the lookup is a binary search. A new row goes in its numeric
// place, for example 3060 between 3059 and 3064; a row out of order can hide itself and its
// neighbours from the search.
static const CommandLabel kCommandLabels[] = {
    {855, "Rotate left"},
    {856, "Rotate right"},
    {1138, "Font size"},
    {1273, "Object fill/line colour"},
    {1327, "Superscript"},
    {1328, "Subscript"},
    {1334, "Underline"},
    {1560, "Select Font"},
    {1665, "Bold text"},
    {1666, "Italic text"},
    {1669, "1 line"},
    {1670, "1.5 lines"},
    {1671, "2 lines"},
    {1677, "Zoom out"},
    {1678, "Select magnification"},
    {1679, "Zoom in"},
    {1680, "Go to page"},
    {1720, "Align left"},
    {1721, "Align centre"},
    {1722, "Align centre"},
    {1723, "Align right"},
    {1724, "Justify"},
    {1725, "Justify (includes last line)"},
    {1726, "Justify (last line right-aligned)"},
    {3005, "Fade locked objects"},
    {3006, "User restrictions"},
    {3009, "Document fonts..."},
    {3016, "Save all"},
    {3018, "Close All"},
    {3019, "Rulers"},
    {3020, "Fit Visible"},
    {3021, "Advanced..."},
    {3023, "Scale"},
    {3026, "&Attributes..."},
    {3028, "Lock"},
    {3029, "Unlock all"},
    {3032, "Problem report"},
    {3044, "Hide"},
    {3045, "Show all"},
    {3046, "Group"},
    {3047, "Ungroup"},
    {3050, "Remap..."},
    {3052, "Bring to front"},
    {3053, "Send to back"},
    {3054, "Convert to clip"},
    {3055, "Convert from clip"},
    {3056, "Image"},
    {3059, "Deselect all"},
    {3064, "Automatic Bookmarks"},
    {3071, "Replace"},
    {3073, "Spell check"},
    {3080, "Custom..."},
    {3088, "Add to clip"},
    {3112, "No fill"},
    {3114, "Change source"},
    {3118, "Apply manual text flow"},
    {3119, "Use normal text flow"},
    {3120, "Suggestions..."},
    {3123, "Delete Selection"},
    {3127, "Symbol"},
    {3128, "Close"},
    {3129, "Frequently asked questions..."},
    {3139, "More..."},
    {3140, "More..."},
    {3141, "Change log"},
    {3144, "Insert From Document"},
    {3145, "Delete Pages..."},
    {3146, "Extract Pages..."},
    {3147, "Rotate Pages..."},
    {3148, "Resize"},
    {3149, "Document properties"},
    {3150, "Security"},
    {3155, "Hand tool"},
    {3156, "Zoom tool"},
    {3157, "Crop tool"},
    {3160, "Hyperlink tool"},
    {3162, "Toggle Pictures"},
    {3163, "Object tool"},
    {3164, "Rotate tool"},
    {3165, "Pipette tool"},
    {3166, "Text edit tool"},
    {3167, "Link text"},
    {3168, "Re-order"},
    {3173, "Remove from clip"},
    {3176, "PDF object"},
    {3180, "Insert New Pages"},
    {3184, "Remove crop"},
    {3195, "Go to page"},
    {3201, "Bookmarks"},
    {3203, "Select all"},
    {3206, "Change Colour"},
    {3212, "Revert to saved"},
    {3219, "No line"},
    {3221, "Align Top"},
    {3222, "Align Middle"},
    {3223, "Align Bottom"},
    {3224, "Align Left"},
    {3225, "Align Centre"},
    {3226, "Align Right"},
    {3229, "Split paragraphs"},
    {3230, "Merge vertically"},
    {3233, "Line width"},
    {3238, "&Ordering..."},
    {3240, "Save as (convert text to outlines)"},
    {3244, "Font &Report..."},
    {3247, "Word count"},
    {3249, "&Ordering..."},
    {3250, "Fonts..."},
    {3257, "Layers"},
    {3259, "In files..."},
    {3261, "Fi&nd Results..."},
    {3264, "&Top"},
    {3265, "&Middle"},
    {3266, "&Bottom"},
    {3267, "Fitting"},
    {3272, "Fade Locked Objects"},
    {3273, "Encrypt XML File"},
    {3276, "Check for updates..."},
    {3279, "&Field Shading"},
    {3285, "Horizontal scale..."},
    {3298, "Go To Ne&xt Field"},
    {3299, "&Properties..."},
    {3308, "Placeholders"},
    {3309, "Text box boundaries"},
    {3315, "Start..."},
    {3316, "Finish"},
    {3318, "Text Plus tool"},
    {3321, "&Add..."},
    {3322, "&Extract..."},
    {3323, "&Remove"},
    {3325, "Customise..."},
    {3383, "Rebuild"},
    {3393, "&Non-Printing Characters"},
    {3394, "Actual size"},
    {3395, "Fit Page"},
    {3396, "Fit Width"},
    {3397, "First page"},
    {3398, "Previous page"},
    {3399, "Next page"},
    {3400, "Last page"},
    {3401, "Back"},
    {3402, "Forwards"},
    {3403, "Freehand shape"},
    {3404, "Rectangle"},
    {3405, "Line"},
    {3406, "Ellipse"},
    {3407, "Polygon"},
    {3421, "Extract to file"},
    {3426, "Rectangle note"},
    {3427, "Circle note"},
    {3428, "Sticky note"},
    {3429, "Polygon note"},
    {3430, "Scribble note"},
    {3431, "Line note"},
    {3432, "Insert stamp"},
    {3433, "Outlines"},
    {3504, "Rebuild with selected text"},
    {4123, "Add..."},
    {4124, "Remove"},
    {4130, "Send To La&yer"},
    {4132, "Define..."},
    {4136, "Opacity"},
    {4143, "Snap to grid"},
    {4144, "Show grid"},
    {4150, "Page margins"},
    {4151, "Show guides"},
    {4156, "Update Fields"},
    {4157, "Copy across pages"},
    {4158, "Delete across pages"},
    {4159, "Page number"},
    {4424, "Fill colour"},
    {4425, "Line colour"},
    {4451, "Article tool"},
    {4464, "Properties..."},
    {4465, "Delete..."},
    {4469, "Export Pages"},
    {4470, "Export Articles"},
    {4473, "Rise..."},
    {4474, "Text highlight tool"},
    {4479, "Comments"},
    {4480, "Join"},
    {4485, "Grid spacing..."},
    {4509, "Page Label"},
    {4510, "Object Size"},
    {4514, "Fit Two Pages"},
    {4515, "Book layout"},
    {4516, "Page scrolling"},
    {4621, "Accepted"},
    {4622, "Rejected"},
    {4623, "Page labels"},
    {4628, "Toggle Border"},
    {4633, "None"},
    {4634, "White"},
    {4635, "Black"},
    {4638, "1 pt"},
    {4639, "2 pt"},
    {4640, "3 pt"},
    {4641, "Other..."},
    {4642, "None"},
    {4655, "Bring forward one level"},
    {4657, "Send backward one level"},
    {4664, "Strikethrough"},
    {4680, "Technical support"},
    {4682, "User manual"},
    {4686, "Redact selected text"},
    {4695, "Resample image"},
    {4697, "Hide all text"},
    {4700, "Search and Redact"},
    {4708, "Special Characters"},
    {4709, "Redact text"},
    {4710, "Find and Replace"},
    {4712, "Transform"},
    {4713, "Insert Image"},
    {4715, "Find and Redact"},
    {4720, "Redact image"},
    {4723, "Paste as plain text"},
    {4726, "Recognize text"},
    {4728, "Insert From Scanner..."},
    {4729, "Redact style"},
    {4745, "Viewing Mode"},
    {4746, "Commenting Mode"},
    {4747, "Full Editing Mode"},
    {4758, "Shade form objects"},
    {4759, "Properties"},
    {4761, "Disconnect text blocks"},
    {4766, "Typewriter tool"},
    {4772, "&Style..."},
    {4775, "Redact image"},
    {4784, "Delete..."},
    {4786, "Distribute across"},
    {4787, "Distribute down"},
    {4792, "Disable hyphenation"},
    {4793, "More..."},
    {4800, "Spacing..."},
    {4807, "Compare Horizontally"},
    {4808, "Compare Vertically"},
    {4868, "Windows"},
    {4869, "Summarise"},
    {4877, "Full Screen"},
    {4891, "Next MDI Window"},
    {40002, "Portfolio"},
    {40004, "Export items from portfolio"},
    {40008, "Find & replace"},
    {40011, "Find in comments"},
    {40013, "Hyperlinks..."},
    {40019, "Bates numbering"},
    {40021, "Auto crop"},
    {40041, "Bulleted list"},
    {40042, "Numbered list"},
    {40044, "Indent paragraphs"},
    {40045, "Outdent paragraphs"},
    {40048, "Save as final"},
    {40050, "Replace Pages..."},
    {40073, "Paste in original position"},
    {40104, "Edit"},
    {40106, "Edit with..."},
    {40110, "New"},
    {40113, "Fonts..."},
    {40124, "Snapshot tool"},
    {40127, "Help..."},
    {40130, "Text box"},
    {40143, "Colors..."},
    {40145, "Split"},
    {40147, "Font sizes..."},
    {40149, "Text box"},
    {40150, "Button"},
    {40151, "Checkbox"},
    {40152, "Combo box"},
    {40153, "Radio button"},
    {40154, "List box"},
    {40156, "Export form"},
    {40157, "Import form"},
    {40334, "Thumbnails"},
    {40357, "Save as (reduced size)"},
    {40358, "Auto-translate"},
    {40371, "Line dash"},
    {40374, "ALL UPPERCASE"},
    {40375, "all lowercase"},
    {40376, "First Character Uppercase"},
    {40377, "Line width"},
    {40378, "1 pt"},
    {40379, "2 pt"},
    {40380, "4 pt"},
    {40381, "6 pt"},
    {40382, "8 pt"},
    {40383, "Custom..."},
    {40397, "Text colour"},
    {40410, "Exact..."},
    {40413, "Show changed text"},
    {40414, "Digital signatures"},
    {40415, "Add"},
    {40416, "Manage certificates"},
    {40417, "Save as PDF/A"},
    {40419, "Advanced (highlight differences)"},
    {40421, "Show differences"},
    {40425, "Refresh"},
    {40426, "Show/Hide the differences panel"},
    {40432, "Pages As (Solid)..."},
    {40435, "Recognise Text (Solid OCR)..."},
    {40437, "PDF/A (Solid)..."},
    {57600, "New..."},
    {57601, "Open..."},
    {57603, "Save"},
    {57604, "Save As..."},
    {57607, "Print"},
    {57634, "Copy"},
    {57635, "Cut"},
    {57636, "Find"},
    {57637, "Paste"},
    {57640, "Find again"},
    {57643, "Undo"},
    {57644, "Redo"},
    {57664, "About TaveloPDF"},
    {57665, "Exit"},
    {59392, "Toolbars"},
};

// Binary search by id. The result is a string literal or "" and never null, so callers can walk or
// convert it without a test.
const char* GetCommandLabel(unsigned id) {
  // Finds the first row whose id is not below the one asked for. For 857 that is the row of 1138,
  // so a hit still has to be confirmed by comparing the ids.
  auto it = std::lower_bound(std::begin(kCommandLabels), std::end(kCommandLabels), id,
                             [](const CommandLabel& l, unsigned v) { return l.id < v; });
  // The end test has to come first: an id above 59392 gives the end iterator, which must not be
  // dereferenced.
  return it != std::end(kCommandLabels) && it->id == id ? it->label : "";
}

// Tool bars, in the order the frame creates them (the order of their creating operations).
static constexpr unsigned kStdBar[] = {57601, 57603, 57604, 57607, kSeparator, 3395, 3020, 3396, 4514, 4515, 4516};
// An entry is a command id or kSeparator. CreateToolBar adds them from left to right and leaves
// out the ids in m_lstNonPermitted, but keeps the separators around them.
static constexpr unsigned kEditBar[] = {3155, 3156, 3163, 3164, kSeparator, 3166, 3318, 3167, kSeparator,
                                        3157, 3160, 40124, 4451, kSeparator, 3165, 1273};
// These ids have no rows of their own numbers in kCommandIcons, so their buttons show lettered
// tiles: RS, FA and RI from their labels.
static constexpr unsigned kRedactBar[] = {4686, 4715, 4720};
static constexpr unsigned kAlignBar[] = {3224, 3225, 3226, 3221, 3222, 3223, kSeparator, 4786, 4787};
static constexpr unsigned kTransBar[] = {40358, kSeparator, 3032};
// 40426 is also the id of the Differences pane in kPanes, so the button and the pane share one
// command number.
static constexpr unsigned kCompareBar[] = {4807, 4808, 40421, 40425, 40426};
// The zoom list and the page number become edit boxes in the places they hold here, between the
// zoom buttons and between the page buttons. Moving an entry moves its box.
static constexpr unsigned kNavBar[] = {1677, 1678, 1679, kSeparator, 3397, 3398, 1680, 3399, 3400, kSeparator, 3401, 3402};
// The font and size entries at the front become combo boxes in CreateToolBar. The style ids for
// which IsTextStyleCommand answers true become check buttons, the others plain ones.
static constexpr unsigned kTextFormatBar[] = {1560, 1138, kSeparator, 40397, kSeparator, 1665, 1666, 1334,
                                              4664, 1327, 1328, 4474, kSeparator, 40130};
static constexpr unsigned kBulletBar[] = {40041, 40045, 40044};
static constexpr unsigned kAnnotBar[] = {3428, 3426, 3427, 3429, 3430, 3431, 3432};
static constexpr unsigned kFormBar[] = {40149, 40150, 40151, 40152, 40153, 40154, kSeparator, 40156, 40157};
static constexpr unsigned kPagesBar[] = {3147, 3180, 3146, 3145};
static constexpr unsigned kDrawBar[] = {3403, 3404, 3405, 3406, 3407, kSeparator, 4424, 4425, 4628, kSeparator, 40371, 40377};

// The name is the key of a bar: the Create...Bar methods, m_mapBars, m_captions and the docking
// manager find it by that text, so it must be unique among bars and panes alike. The position in
// the table matters too, because the Toolbars submenu gives row n the id ID_FRAME_BAR_FIRST + n
// and OnBarMenu turns the id back into the row.
static const ToolBarDef kToolBars[] = {
    {"TextFormatBar", 2877, 314, "Text Format", kTextFormatBar},
    {"ToolBar", 130, 310, "Edit Toolbar", kEditBar},
    {"StdBar", 132, 307, "Standard", kStdBar},
    {"RedactBar", 4413, 528, "Redact", kRedactBar},
    {"NavBar", 2874, 313, "Navigation", kNavBar},
    {"DrawBar", 131, 311, "Drawing", kDrawBar},
    {"AnnotBar", 40333, 312, "Commenting", kAnnotBar},
    {"FormBar", 4753, 778, "Form Editing", kFormBar},
    {"PagesBar", 4802, 650, "Page operations", kPagesBar},
    {"TransBar", 2934, 309, "Translation", kTransBar},
    {"CompareBar", 4814, 818, "Compare PDFs", kCompareBar},
    {"AlignBar", 2898, 308, "Object Alignment", kAlignBar},
    {"BulletBar", 4770, 646, "Bullets and indents", kBulletBar},
};

// The span views the static table, so it stays valid for the life of the program and its order is
// that of the Toolbars submenu.
std::span<const ToolBarDef> GetToolBarDefs() { return kToolBars; }

// Exact, case-sensitive match by a walk through the table. The pointer refers to the static row,
// so nobody has to free it.
const ToolBarDef* FindToolBarDef(std::string_view name) {
  for (const auto& def : kToolBars)
    if (name == def.name) return &def;
  // Null tells CreateToolBar that the name has no row, and it then creates nothing.
  return nullptr;
}

// The classic menus. Texts carry the accelerator of table 1001 after a tab.
using M = MenuItemDef;
// A flat list that CreateMenuBar reads as a sequence: a Popup row opens a menu, the rows after it
// fill it, and EndPopup closes it. Menus do not nest here; submenus are added in code.
// Neighbouring Radio rows form one exclusive group in wxWidgets, so a separator placed among the
// tools would split them into two groups. The titles File, Edit, View, Tools and Window are also
// looked up by their text once the bar is built.
static const MenuItemDef kMenus[] = {
    {M::Popup, 0, "&File"},
    {M::Command, ID_FILE_NEW, "&New...\tCtrl+N"},
    {M::Command, ID_FILE_OPEN, "&Open...\tCtrl+O"},
    {M::Command, ID_FILE_CLOSEPDF, "&Close\tCtrl+W"},
    {M::Command, ID_FILE_CLOSEALL, "Close A&ll"},
    {M::Separator, 0, ""},
    {M::Command, ID_FILE_SAVE, "&Save\tCtrl+S"},
    {M::Command, ID_FILE_SAVE_AS, "Save &As..."},
    {M::Command, ID_FILE_SAVEALL, "Save A&ll"},
    // Save under a new name with the images resampled.
    {M::Command, ID_FILE_SAVEWITHREDUCEDFILESIZE, "Save as (reduced size)"},
    {M::Command, ID_REVERT_TO_SAVED, "&Revert to Saved"},
    {M::Separator, 0, ""},
    {M::Command, 4469, "Export &Pages..."},
    {M::Command, ID_FILE_CHECKFORPRINT, "Problem &Report..."},
    {M::Separator, 0, ""},
    {M::Command, ID_FILE_PRINT, "&Print...\tCtrl+P"},
    {M::Separator, 0, ""},
    {M::Command, ID_APP_EXIT, "E&xit\tCtrl+Q"},
    {M::EndPopup, 0, ""},

    {M::Popup, 0, "&Edit"},
    {M::Command, ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
    {M::Separator, 0, ""},
    {M::Command, ID_EDIT_CUT, "Cu&t\tCtrl+X"},
    {M::Command, ID_EDIT_COPY, "&Copy\tCtrl+C"},
    {M::Command, ID_EDIT_PASTE, "&Paste\tCtrl+V"},
    {M::Command, ID_EDIT_PASTEASPLAINTEXT, "Paste as Plain Te&xt"},
    {M::Command, ID_EDIT_PASTEORIGINAL, "Paste in &Original Position"},
    {M::Separator, 0, ""},
    {M::Command, ID_EDIT_SELECTALL, "Select &All\tCtrl+A"},
    {M::Command, ID_EDIT_SELECTNONE, "&Deselect All"},
    {M::Separator, 0, ""},
    {M::Command, ID_EDIT_FIND, "&Find...\tCtrl+F"},
    {M::Command, ID_EDIT_REPEAT, "Find A&gain\tF3"},
    {M::Command, ID_TEXT_REPLACE, "&Replace...\tCtrl+H"},
    {M::Command, ID_SEARCH_SPELLING, "&Spell Check...\tF7"},
    {M::Separator, 0, ""},
    {M::Command, ID_EDIT_USERCONFIG, "User &Restrictions..."},
    {M::EndPopup, 0, ""},

    {M::Popup, 0, "&View"},
    {M::Command, 1679, "Zoom &In"},
    {M::Command, 1677, "Zoom &Out"},
    // The zoom modes show a tick on the one the view is in.
    {M::Check, 3394, "&Actual Size\tCtrl+1"},
    {M::Check, 3395, "Fit &Page\tCtrl+0"},
    {M::Check, 3396, "Fit &Width\tCtrl+2"},
    {M::Check, 3020, "Fit &Visible"},
    {M::Check, 4514, "Fit &Two Pages"},
    {M::Separator, 0, ""},
    {M::Check, 4515, "&Book Layout"},
    {M::Check, 4516, "Page &Scrolling"},
    {M::Separator, 0, ""},
    {M::Check, ID_VIEW_RULERS, "&Rulers"},
    {M::Check, 4144, "Show &Grid"},
    {M::Check, 4151, "Show G&uides"},
    {M::Check, 3308, "P&laceholders"},
    {M::Check, 3309, "Text Box &Boundaries"},
    {M::Check, 3393, "&Non-Printing Characters"},
    {M::Separator, 0, ""},
    {M::Radio, 4745, "Vie&wing Mode"},
    {M::Radio, 4746, "&Commenting Mode"},
    {M::Radio, 4747, "&Full Editing Mode"},
    {M::Separator, 0, ""},
    {M::Command, 4877, "Full Scr&een\tF11"},
    {M::EndPopup, 0, ""},

    {M::Popup, 0, "&Document"},
    {M::Command, 3180, "Insert &New Pages..."},
    {M::Command, 3144, "&Insert From Document..."},
    {M::Command, 3145, "&Delete Pages..."},
    {M::Command, 3146, "E&xtract Pages..."},
    {M::Command, 3147, "&Rotate Pages..."},
    {M::Command, 3148, "Re&size Pages..."},
    {M::Command, 3168, "Re-&order Pages..."},
    {M::Command, 4623, "Page &Labels..."},
    {M::Separator, 0, ""},
    {M::Command, 3149, "Document &Properties..."},
    {M::Command, 3150, "Se&curity..."},
    {M::Command, 3009, "Document &Fonts..."},
    // The images of a page range, or those picked with the object tool.
    {M::Command, ID_DOWNSAMPLE, "Resample image"},
    {M::EndPopup, 0, ""},

    {M::Popup, 0, "&Tools"},
    {M::Radio, 3155, "&Hand Tool"},
    {M::Radio, 3156, "&Zoom Tool"},
    {M::Radio, 3163, "&Object Tool"},
    {M::Radio, 3164, "&Rotate Tool"},
    {M::Radio, 3166, "&Text Edit Tool"},
    {M::Radio, 3318, "Text &Plus Tool"},
    {M::Radio, 3157, "&Crop Tool"},
    {M::Radio, 3160, "Hyper&link Tool"},
    {M::Radio, 4451, "&Article Tool"},
    {M::Radio, 40124, "&Snapshot Tool"},
    {M::Radio, 3165, "Pip&ette Tool"},
    {M::EndPopup, 0, ""},

    {M::Popup, 0, "&Window"},
    {M::Command, 4890, "&Previous Window"},
    {M::Command, 4891, "&Next Window"},
    {M::Command, ID_FILE_CLOSEALL, "Close &All"},
    {M::EndPopup, 0, ""},

    {M::Popup, 0, "&Help"},
    {M::Command, 4682, "&User Manual"},
    {M::Command, 3129, "&Frequently Asked Questions..."},
    {M::Command, 4680, "&Technical Support"},
    {M::Command, 3276, "Check for &Updates..."},
    {M::Command, 3141, "&Change Log"},
    {M::Separator, 0, ""},
    {M::Command, ID_APP_ABOUT, "&About TaveloPDF..."},
    {M::EndPopup, 0, ""},
};

// Gives the rows in display order, with the Popup, EndPopup and Separator markers still among
// them; a reader has to look at the kind before using the id.
std::span<const MenuItemDef> GetMenuDefs() { return kMenus; }

// Makes a plain name from a menu text, or from the label table for a command with no menu row. The
// first matching row wins, which matters for ID_FILE_CLOSEALL, listed under both File and Window.
// An unknown id gives an empty string.
std::string GetCommandName(unsigned id) {
  std::string name;
  for (const MenuItemDef& item : kMenus)
    if (item.id == id && (item.kind == M::Command || item.kind == M::Check || item.kind == M::Radio)) {
      // Stops at the tab, so the accelerator is not part of the name. A single & marks the
      // mnemonic and is dropped, while && stands for a real ampersand and gives one.
      // "&New...\tCtrl+N" becomes "New..." here.
      for (const char* p = item.text; *p && *p != '\t'; ++p)
        if (*p != '&' || p[1] == '&') name += (*p == '&' ? *++p : *p);
      break;
    }
  // Reached with an empty name when no menu row matched. Id 0, which the markers carry, is left
  // without a name.
  if (name.empty() && id) name = GetCommandLabel(id);
  // Takes off a closing ellipsis, so "New..." ends up as "New". The length test keeps the
  // subtraction from wrapping below zero and leaves a text of just three dots alone.
  if (name.size() > 3 && name.compare(name.size() - 3, 3, "...") == 0) name.resize(name.size() - 3);
  return name;
}

// As with the bars, the name is the key in the docking manager and the row number gives the id in
// the Panes submenu. CreatePanes picks the window class by comparing this name, so a renamed row
// would silently get the general CFeaturePane. The last column is the text such a general pane is
// given.
static const PaneDef kPanes[] = {
    {"Bookmarks", 3256, 145, "Bookmarks", "The document's bookmarks will be listed here."},
    {"Layers", 3257, 146, "Layers", "The document's layers and their objects will be listed here."},
    {"Comments", 4479, 147, "Comments", "The comments of the document will be listed here."},
    {"Differences", 40426, 913, "Differences", nullptr},
    {"Signatures", 40414, 876, "Signatures", nullptr},
    {"Thumbnails", 40334, 40335, "Thumbnails", nullptr},
    {"Portfolios", 40002, 610, "Portfolios", nullptr},
};

// CreatePanes walks this span, so the table's order is also the order in which the panes are added
// and later reported.
std::span<const PaneDef> GetPaneDefs() { return kPanes; }

// The keys for normal use and for selected objects. The menu texts in kMenus spell out many of the
// same keys after their tab, so a change here has to be made there as well or the menu shows a key
// that no longer fits.
static const AccelDef kAccel1001[] = {
    {wxACCEL_CTRL, 'N', ID_FILE_NEW},         {wxACCEL_CTRL, 'O', ID_FILE_OPEN},
    {wxACCEL_CTRL, 'W', ID_FILE_CLOSEPDF},    {wxACCEL_CTRL, 'S', ID_FILE_SAVE},
    {wxACCEL_CTRL, 'P', ID_FILE_PRINT},       {wxACCEL_CTRL, 'Q', ID_APP_EXIT},
    {wxACCEL_CTRL, 'Z', ID_EDIT_UNDO},        {wxACCEL_CTRL, 'X', ID_EDIT_CUT},
    {wxACCEL_CTRL, 'C', ID_EDIT_COPY},        {wxACCEL_CTRL, 'V', ID_EDIT_PASTE},
    {wxACCEL_CTRL, 'A', ID_EDIT_SELECTALL},   {wxACCEL_CTRL, 'F', ID_EDIT_FIND},
    {wxACCEL_NORMAL, WXK_F3, ID_EDIT_REPEAT}, {wxACCEL_CTRL, 'H', ID_TEXT_REPLACE},
    {wxACCEL_NORMAL, WXK_F7, ID_SEARCH_SPELLING}, {wxACCEL_CTRL, 'T', 3003},
    // Zoom in and out as other readers have them: Ctrl with plus (shifted or not, as the layout
    // gives it), equals, minus, or the keypad's keys.
    {wxACCEL_CTRL, '+', 1679},                {wxACCEL_CTRL | wxACCEL_SHIFT, '+', 1679},
    {wxACCEL_CTRL, '=', 1679},                {wxACCEL_CTRL | wxACCEL_SHIFT, '=', 1679},
    {wxACCEL_CTRL, WXK_NUMPAD_ADD, 1679},     {wxACCEL_CTRL, '-', 1677},
    {wxACCEL_CTRL, WXK_NUMPAD_SUBTRACT, 1677},
    {wxACCEL_CTRL, '1', 3394},                {wxACCEL_CTRL, '0', 3395},
    {wxACCEL_CTRL, '2', 3396},                {wxACCEL_NORMAL, WXK_F11, 4877},
    {wxACCEL_NORMAL, WXK_PAGEUP, 3190},       {wxACCEL_NORMAL, WXK_PAGEDOWN, 3191},
    {wxACCEL_CTRL, WXK_LEFT, 3130},           {wxACCEL_CTRL, WXK_RIGHT, 3131},
    {wxACCEL_CTRL, WXK_HOME, 3132},           {wxACCEL_CTRL, WXK_END, 3133},
    {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_LEFT, 3134}, {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_RIGHT, 3136},
    {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_HOME, 3137}, {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_END, 3138},
    {wxACCEL_CTRL | wxACCEL_SHIFT, ',', 3268}, {wxACCEL_CTRL | wxACCEL_SHIFT, '.', 3269},
    {wxACCEL_CTRL | wxACCEL_SHIFT, ']', 3270}, {wxACCEL_CTRL | wxACCEL_SHIFT, '[', 3271},
    {wxACCEL_CTRL | wxACCEL_SHIFT, '\'', 3274}, {wxACCEL_CTRL | wxACCEL_SHIFT, ';', 3275},
    {wxACCEL_CTRL | wxACCEL_ALT, 'B', 3300},  {wxACCEL_CTRL | wxACCEL_ALT, 'A', 4760},
    {wxACCEL_CTRL | wxACCEL_ALT, 'F', 4758},
    {wxACCEL_CTRL, WXK_TAB, 4891},            {wxACCEL_CTRL | wxACCEL_SHIFT, WXK_TAB, 4890},
    // F1 outside a dialog opens the user manual.
    {wxACCEL_NORMAL, WXK_F1, ID_HELP_USERMANUAL},
};

// While text is edited in place, the text format keys come first; the rest is the normal table.
static constexpr AccelDef kTextEditKeys[] = {
    {wxACCEL_CTRL, 'B', IDC_BOLD},           {wxACCEL_CTRL, 'I', IDC_ITALIC},
    {wxACCEL_CTRL, 'U', IDC_UNDERLINE},      {wxACCEL_CTRL, 'L', 1720},
    {wxACCEL_CTRL | wxACCEL_SHIFT, 'C', 1722}, {wxACCEL_CTRL, 'R', 1723},
    {wxACCEL_CTRL, 'J', 1724},
    {wxACCEL_CTRL | wxACCEL_SHIFT, 'R', ID_TEXT_REDACT},
    {wxACCEL_CTRL | wxACCEL_SHIFT, 'B', ID_TEXTBOX_REBUILDFROMSELECTION},
    {wxACCEL_CTRL, WXK_SPACE, ID_TEXTBOX_REBUILDFROMSELECTION},
};

// Joins two tables whose lengths the compiler deduces from the arrays, so adding a key to either
// needs no change here. Nothing is merged: a key present in both would stand twice, with the entry
// of the first table ahead.
template <size_t A, size_t B>
static std::array<AccelDef, A + B> JoinAccels(const AccelDef (&first)[A], const AccelDef (&then)[B]) {
  // The length is the sum of both, so the two copies below fill the array exactly.
  std::array<AccelDef, A + B> out{};
  std::copy(std::begin(first), std::end(first), out.begin());
  // Starts right behind the first part. With the ten text edit keys the normal table begins at
  // index 10.
  std::copy(std::begin(then), std::end(then), out.begin() + A);
  return out;
}

// Has to stand below both source tables, and as a static object it gives GetAccelDefs something
// lasting to return a span of.
static const auto kAccel1002 = JoinAccels(kTextEditKeys, kAccel1001);

// Maps a table number to its keys. The spans view static arrays and own nothing; two numbers share
// one table, so an edit to kAccel1001 affects normal use, selected objects and text editing
// together.
std::span<const AccelDef> GetAccelDefs(int tableId) {
  if (tableId == 1001) return kAccel1001;
  // While objects are selected: the same keys (the arrows, Delete and Esc reach the view's tool).
  if (tableId == 1003) return kAccel1001;
  // While text is edited in place: the text format keys, then the same keys, whose caret moves by
  // words and to the block's ends (Ctrl with the arrows, Home and End) reach the editor; the
  // plain keys type or move.
  if (tableId == 1002) return kAccel1002;
  // An unknown number gives an empty span, which a caller can loop over without a special case.
  return {};
}

// A caption or menu text from the string tables, else the built-in English text.
static wxString UiText(unsigned id, const char* english) {
  // Local to the call; LoadString fills it when the string tables have the id.
  wxString text;
  // Id 0 means that there is no string to look up. A string that is found but empty counts as
  // missing too, so a caption does not come out blank while the English text is there.
  if (id && LoadString(id, text) && !text.empty()) return text;
  return wxString::FromUTF8(english);
}

// Icons of the desktop's theme (freedesktop names) for the commands they fit, and the program's
// own set (data/icons/NAME.svg, one look) for the editor's own commands.
struct CommandIcon {
  // Command id, compared one row after another; the order of the rows is free, unlike in
  // kCommandLabels.
  unsigned id;
  // Looked at first: when this is set, the own icon of the row is not tried.
  const char* theme;  // freedesktop icon name, or null
  // Used when theme is null, so a row must have at least one of the two; the path is built from
  // this pointer without a test.
  const char* own;    // file name in data/icons without ".svg", or null
};
// One row per command, since the search stops at the first row with the id. Commands without a row
// get a lettered tile from CommandBitmap, so a new command can go on a bar before it has an icon.
static const CommandIcon kCommandIcons[] = {
    {ID_FILE_NEW, "document-new", nullptr},      {ID_FILE_OPEN, "document-open", nullptr},
    {ID_FILE_SAVE, "document-save", nullptr},    {ID_FILE_SAVE_AS, "document-save-as", nullptr},
    {ID_FILE_PRINT, "document-print", nullptr},  {ID_EDIT_UNDO, "edit-undo", nullptr},
    {57644, "edit-redo", nullptr},               {ID_EDIT_CUT, "edit-cut", nullptr},
    {ID_EDIT_COPY, "edit-copy", nullptr},        {ID_EDIT_PASTE, "edit-paste", nullptr},
    {ID_EDIT_FIND, "edit-find", nullptr},        {1677, "zoom-out", nullptr},
    {1679, "zoom-in", nullptr},                  {3394, "zoom-original", nullptr},
    {3395, "zoom-fit-best", nullptr},            {3397, "go-first", nullptr},
    {3398, "go-previous", nullptr},              {3399, "go-next", nullptr},
    {3400, "go-last", nullptr},                  {4515, "view-dual", nullptr},
    {4516, "view-continuous", nullptr},          {3147, "object-rotate-right", nullptr},
    {855, "object-rotate-left", nullptr},        {856, "object-rotate-right", nullptr},
    {3145, "edit-delete", nullptr},              {1665, "format-text-bold", nullptr},
    {1666, "format-text-italic", nullptr},       {1334, "format-text-underline", nullptr},
    {4664, "format-text-strikethrough", nullptr}, {1720, "format-justify-left", nullptr},
    {1721, "format-justify-center", nullptr},    {1722, "format-justify-center", nullptr},
    {1723, "format-justify-right", nullptr},     {1724, "format-justify-fill", nullptr},      {40044, "format-indent-more", nullptr},
    {40045, "format-indent-less", nullptr},      {40425, "view-refresh", nullptr},
    {3155, nullptr, "hand-tool"},                {3156, nullptr, "zoom-tool"},
    {3163, nullptr, "object-tool"},              {3164, nullptr, "rotate-tool"},
    {3166, nullptr, "text-edit-tool"},           {3318, nullptr, "text-plus-tool"},
    {3167, nullptr, "link-text"},                {3157, nullptr, "crop-tool"},
    {3160, nullptr, "hyperlink-tool"},           {40124, nullptr, "snapshot-tool"},
    {4451, nullptr, "article-tool"},             {3165, nullptr, "pipette-tool"},
    {1273, nullptr, "fill-colour"},              {3020, nullptr, "fit-visible"},
    {3396, nullptr, "fit-width"},                {4514, nullptr, "fit-two-pages"},
    {3146, nullptr, "extract-pages"},            {3180, nullptr, "insert-pages"},
    {3401, nullptr, "history-back"},             {3402, nullptr, "history-forward"},
    {1560, nullptr, "select-font"},              {1138, nullptr, "font-size"},
    {40397, nullptr, "text-colour"},             {4474, nullptr, "text-highlight"},
    {40130, nullptr, "text-box"},                {1327, nullptr, "superscript"},
    {1328, nullptr, "subscript"},
};

// Looks the command up and loads its picture from the desktop theme or from the program's data
// folder. A command without a row, a theme without the icon and a missing file all give an invalid
// bitmap, so callers test IsOk before using it.
wxBitmap CommandIconBitmap(unsigned id, const wxSize& size) {
  for (const CommandIcon& icon : kCommandIcons) {
    // The first row with the id decides; whatever it leads to is returned, and later rows are not
    // looked at.
    if (icon.id != id) continue;
    if (icon.theme) {
      // Some themes have an action only in its symbolic form.
      wxBitmap bitmap = wxArtProvider::GetBitmap(wxString(icon.theme), wxART_TOOLBAR, size);
      // Second try under the symbolic name, for example "zoom-in-symbolic" after "zoom-in". If
      // this fails as well, the invalid bitmap goes back to the caller.
      if (!bitmap.IsOk()) bitmap = wxArtProvider::GetBitmap(wxString(icon.theme) + "-symbolic", wxART_TOOLBAR, size);
      return bitmap;
    }
    // Receives the path of the data folder; its size is passed along with it.
    char folder[1024];
    // Zero means success here. Without the folder there is no path to build, and the caller falls
    // back to a tile.
    if (platDataFolder(folder, sizeof folder) != 0) return wxBitmap();
    const wxString path = wxString::FromUTF8(folder) + "/icons/" + icon.own + ".svg";
    // Tested beforehand so that a missing icon ends quietly in the tile.
    if (!wxFileExists(path)) return wxBitmap();
    // The SVG is rendered at the size asked for, so it stays sharp on screens with a higher scale.
    return wxBitmapBundle::FromSVGFile(path, size).GetBitmap(size);
  }
  return wxBitmap();
}

// The image of a command: its icon, else the command's initials on a tile, so that every button
// of a bar without icons yet can be told apart.
wxBitmap CommandBitmap(wxWindow* window, unsigned id) {
  // 18 by 18 at normal scale, the same size that CreateToolBar sets for its bars; the two have to
  // change together.
  const wxSize size = window->FromDIP(wxSize(18, 18));
  // The tile below is drawn only when neither theme nor data folder gave a valid picture.
  if (wxBitmap icon = CommandIconBitmap(id, size); icon.IsOk()) return icon;
  wxString initials;
  // Collects at most two characters, walking the label from the start; an empty label ends the
  // loop at once.
  for (const char* p = GetCommandLabel(id); *p && initials.size() < 2; ++p) {
    // Takes a letter or digit that opens the label or follows a space. "Redact selected text"
    // gives RS and "1 line" gives 1L. In "&Attributes..." the A follows an ampersand, so that
    // label gives nothing.
    if ((p == GetCommandLabel(id) || p[-1] == ' ') && wxIsalnum(*p)) initials += wxString(*p).Upper();
  }
  // Without initials the last two digits of the id stand in: 3026 shows 26, and 3005 shows 5, as
  // no zero is put in front.
  if (initials.empty()) initials = wxString::Format("%u", id % 100);
  wxBitmap bitmap(size);
  wxMemoryDC dc(bitmap);
  // A tile colour per command, so that neighbours differ.
  const unsigned hue = (id * 2654435761u) >> 24;
  // The whole bitmap is painted first, because a new bitmap's content is undefined and the rounded
  // corners of the tile leave some of it uncovered.
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  // The multiplication wraps at 32 bits and its top byte, 0 to 255, spreads ids that lie close
  // together. The remainders keep red in 60 to 199, green in 90 to 209 and blue in 150 to 239,
  // dark enough for white letters and inside a byte. Id 4686 gives 27 and the colour 87, 159, 231;
  // its neighbour 4720 gives 30 and 90, 180, 180. The same id gets the same colour on each run.
  dc.SetBrush(wxBrush(wxColour(60 + hue % 140, 90 + (hue * 7) % 120, 150 + (hue * 13) % 90)));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRoundedRectangle(0, 0, size.x, size.y, 3);
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  // Half the height of the tile, so 9 pixels for 18. Multiplying before dividing keeps the integer
  // arithmetic from losing the fraction, and width 0 lets the font choose its own.
  font.SetPixelSize(wxSize(0, size.y * 9 / 18));
  font.MakeBold();
  dc.SetFont(font);
  dc.SetTextForeground(*wxWHITE);
  // Measured after the font is set, since the centring below depends on the bold size actually
  // used.
  const wxSize extent = dc.GetTextExtent(initials);
  dc.DrawText(initials, (size.x - extent.x) / 2, (size.y - extent.y) / 2);
  // Takes the bitmap out of the drawing context before it is handed on; wxWidgets does not allow a
  // bitmap to be used elsewhere while it is still selected.
  dc.SelectObject(wxNullBitmap);
  return bitmap;
}

// Builds the menus in two passes: first from the kMenus rows, then by adding what depends on the
// running program, such as the bar and pane lists and the recent files. The bar is attached to the
// frame at the end, when it is complete. A badly nested table makes it return false with no menu
// bar set.
bool CMainFrame::CreateMenuBar(bool) {
  auto* bar = new wxMenuBar;
  // The menu being filled, or null between EndPopup and the next Popup. The checks in the loop use
  // it to tell whether a row is in a valid place.
  wxMenu* menu = nullptr;
  wxString title;
  wxMenu* windowMenu = nullptr;
  for (const MenuItemDef& item : GetMenuDefs()) {
    switch (item.kind) {
      case MenuItemDef::Popup:
        // A Popup inside an open one means that an EndPopup row is missing.
        if (menu) return false;
        menu = new wxMenu;
        // Kept until EndPopup, because the title is needed only when the finished menu is
        // appended.
        title = wxString::FromUTF8(item.text);
        break;
      case MenuItemDef::EndPopup:
        if (!menu) return false;
        // From here on the menu belongs to the bar, and clearing the pointer marks that no menu is
        // open.
        bar->Append(menu, title);
        menu = nullptr;
        break;
      case MenuItemDef::Separator:
        if (menu) menu->AppendSeparator();
        break;
      case MenuItemDef::Command:
      case MenuItemDef::Check:
      case MenuItemDef::Radio: {
        if (!menu) return false;
        // A command that is not permitted is left out altogether, not shown grey. The break leaves
        // the switch, and the loop goes on with the next row; separators are not affected.
        if (std::find(m_lstNonPermitted.begin(), m_lstNonPermitted.end(), item.id) != m_lstNonPermitted.end()) break;
        const wxItemKind kind = item.kind == MenuItemDef::Check   ? wxITEM_CHECK
                                : item.kind == MenuItemDef::Radio ? wxITEM_RADIO
                                                                  : wxITEM_NORMAL;
        // The table's ids are translated by CommandToWxId on the way in, so code that searches a
        // menu later has to translate them too, as the search for Exit below does. The label table
        // supplies the help text.
        menu->Append(CommandToWxId(item.id), MenuItemText(item, GetUserKeys(*this)), wxString::FromUTF8(GetCommandLabel(item.id)),
                     kind);
        break;
      }
    }
  }
  // The menus' popup titles, kept in the table's order; the popup title marks where they go.
  for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
    // The label text comes without the mnemonic, so "&View" in the table compares equal to "View"
    // here. Changing a popup's title in kMenus without changing these comparisons would drop the
    // extras of that menu.
    wxString title = bar->GetMenuLabelText(i);
    if (title == "View") {
      // The kit's list of bars and panes: show or hide each (ID_VIEW_TOOLBAR stands for it).
      wxMenu* view = bar->GetMenu(i);
      auto* bars = new wxMenu;
      // The id carries the row number: the third bar, StdBar, gets ID_FRAME_BAR_FIRST + 2. The
      // loop stops at the end of the reserved range, so bars beyond it would have no entry. The
      // ids are already those of wxWidgets and are not translated.
      for (size_t b = 0; b < std::size(kToolBars) && ID_FRAME_BAR_FIRST + b <= ID_FRAME_BAR_LAST; ++b)
        bars->AppendCheckItem(int(ID_FRAME_BAR_FIRST + b), UiText(kToolBars[b].captionId, kToolBars[b].caption));
      auto* panes = new wxMenu;
      // Same scheme with a range of its own; OnPaneMenu turns the id back into the row of kPanes.
      for (size_t p = 0; p < std::size(kPanes) && ID_FRAME_PANE_FIRST + p <= ID_FRAME_PANE_LAST; ++p)
        panes->AppendCheckItem(int(ID_FRAME_PANE_FIRST + p), UiText(kPanes[p].captionId, kPanes[p].caption));
      view->AppendSeparator();
      view->AppendSubMenu(bars, "T&oolbars");
      view->AppendSubMenu(panes, "Pa&nes");
    } else if (title == "Edit") {
      AppendSignatureMenu(bar->GetMenu(i));
      AppendFontMenu(bar->GetMenu(i));
    } else if (title == "Tools") {
      AppendStampMenu(bar->GetMenu(i));
    } else if (title == "Window") {
      windowMenu = bar->GetMenu(i);
    } else if (title == "File") {
      // The recent-file list, above Exit; the list keeps its entries.
      wxMenu* file = bar->GetMenu(i);
      // Becomes the position at which the recent files go in.
      size_t at = 0;
      // FindChildItem writes the position when it finds Exit. If Exit was left out as not
      // permitted, the submenu goes to the end of the menu.
      if (!file->FindChildItem(CommandToWxId(ID_APP_EXIT), &at)) at = file->GetMenuItemCount();
      m_pRecentMenu = new wxMenu;
      // Takes Exit's place and pushes it down. With no item left out, Exit is at 16: the submenu
      // goes to 16, the separator to 17, and Exit ends at 18.
      file->Insert(at, wxID_ANY, "Recent &Files", m_pRecentMenu);
      file->InsertSeparator(at + 1);
      // Without an application object or a list the submenu simply stays empty.
      if (COrvaloUnekApp* app = GetApp(); app && app->GetRecentFileList()) {
        // Registers the menu, so that files added to the list later appear in it; the next call
        // fills in the entries that exist already.
        app->GetRecentFileList()->UseMenu(m_pRecentMenu);
        app->GetRecentFileList()->AddFilesToMenu(m_pRecentMenu);
      }
    }
  }
  SetMenuBar(bar);
  // The entry has to exist even though its value is null: ApplyBarLayout asks whether the name is
  // known, and needs the menu bar in the plan to count its row.
  m_mapBars["MenuBar"] = nullptr;  // the menu bar is the frame's own, not a docking bar
  // Null if no menu with the title Window was met.
  m_pWindowListMenu = windowMenu;
  // Number of entries the table put there, three when all are permitted, so that entries appended
  // later can be told from the fixed ones.
  m_nWindowMenuFixed = windowMenu ? windowMenu->GetMenuItemCount() : 0;
  return true;
}

// Creates the bar, hands it to the frame and keeps a typed pointer, as the document status calls
// need more than the general wxStatusBar offers.
bool CMainFrame::CreateStatusBar() {
  // The classic status bar starts with indicator set 0 (no document).
  auto* bar = new CMainStatusBar(this);
  SetStatusBar(bar);
  m_wndStatusBar = bar;
  // The callback holds the frame's pointer; the bar is the frame's child window, so the frame is
  // there as long as the bar can call it.
  bar->m_onStatusChanged = [this] { UpdateDocStatusPanes(); };
  return true;
}

void CMainFrame::UpdateDocStatusPanes() {
  // Documents may report changes before the bar has been created; there is nothing to update then.
  if (!m_wndStatusBar) return;
  // The security and signature panes follow the active document's PDF document; without one the
  // bar shows set 0.
  m_wndStatusBar->ShowDocStatus(GatherDocStatusFacts());
}

// The character styles and lists that a bar button shows checked while the text has them.
static bool IsTextStyleCommand(unsigned id) {
  // Styles with scattered ids are listed one by one, the alignment ids are tested as a range with
  // both ends included. An id added here turns its button into a check button in CreateToolBar.
  switch (id) {
    case IDC_BOLD: case IDC_ITALIC: case IDC_UNDERLINE: case IDC_STRIKETHROUGH: case IDC_SUPERSCRIPT:
    case ID_SUBSCRIPT: case ID_BULLETED_LIST: case ID_NUMBERED_LIST:
      return true;
    default:
      return id >= IDC_RADIOLEFT && id <= IDC_RADIOLEFT_LAST;
  }
}

// The font and size boxes; their choices become the frame's commands through the route.
static wxControl* CreateTextFormatBox(CMainFrame* frame, wxWindow* bar, unsigned id) {
  // Serves as the tool tip of whichever box is made. IDC_FONTNAME gives the font box; any other id
  // falls to the size box, so the caller must pass just these two.
  const wxString label = wxString::FromUTF8(GetCommandLabel(id));
  if (id == IDC_FONTNAME) {
    auto* box = new TextFontBox(bar, CommandToWxId(id), frame->FromDIP(wxSize(160, -1)));
    box->SetToolTip(label);
    // The names are supplied through a function, so the box can ask for them when it needs them
    // instead of getting a fixed list here.
    box->SetFiller([frame] { return TextFontNames(*frame); });
    box->Bind(wxEVT_COMBOBOX, [frame](wxCommandEvent& event) {
      // The chosen position is coded into the command id: the fourth font sends ID_FONT_LIST_FIRST
      // + 3. The handler therefore relies on the box keeping the order of the font names. A
      // selection of -1 is stopped first, since it would wrap to a wrong id as an unsigned number.
      if (event.GetSelection() >= 0) frame->OnCmdMsg(ID_FONT_LIST_FIRST + unsigned(event.GetSelection()), CN_COMMAND, nullptr);
    });
    return box;
  }
  auto* box = new TextSizeBox(bar, CommandToWxId(id), frame->FromDIP(wxSize(60, -1)));
  box->SetToolTip(label);
  // Typing a size and pressing Enter sends the plain command, while picking one from the list
  // sends CBN_SELENDOK with the same id; the code tells the handler which of the two happened.
  box->Bind(wxEVT_TEXT_ENTER, [frame](wxCommandEvent&) { frame->OnCmdMsg(IDC_FONTSIZE, CN_COMMAND, nullptr); });
  box->Bind(wxEVT_COMBOBOX, [frame](wxCommandEvent&) { frame->OnCmdMsg(IDC_FONTSIZE, CBN_SELENDOK, nullptr); });
  return box;
}

// Builds one bar from its kToolBars row: buttons and boxes first, then the overflow entry, the
// saved order and the docking. The bar is entered in m_mapBars, m_barOrder and m_captions only
// after the docking manager has taken it. It does not call m_mgr.Update, so the bar gets its place
// with a later update, such as the one in ApplyBarLayout.
bool CMainFrame::CreateToolBar(const char* name) {
  const ToolBarDef* def = FindToolBarDef(name);
  if (!def) return false;
  const long style = wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_GRIPPER | wxAUI_TB_OVERFLOW | wxAUI_TB_PLAIN_BACKGROUND;
  auto* bar = new wxAuiToolBar(this, CommandToWxId(def->id), wxDefaultPosition, wxDefaultSize, style);
  bar->SetToolBitmapSize(FromDIP(wxSize(18, 18)));
  for (unsigned id : def->buttons) {
    if (id == kSeparator) {
      bar->AddSeparator();
      continue;
    }
    // Same rule as in the menus: a command that is not permitted gets no button.
    if (std::find(m_lstNonPermitted.begin(), m_lstNonPermitted.end(), id) != m_lstNonPermitted.end()) continue;
    const wxString label = wxString::FromUTF8(GetCommandLabel(id));
    // The navigation bar's zoom and page-number boxes are edit controls in the bar.
    if (id == IDC_NAV_ZOOMLIST || id == ID_PAGE_BOX) {
      // Only the navigation bar gets the boxes. On another bar the same ids fall through to an
      // ordinary button, which keeps m_pZoomBox and m_pPageBox tied to one bar.
      if (def->id == 2874) {
        if (id == IDC_NAV_ZOOMLIST) {
          wxArrayString choices;
          for (const char* choice : kZoomBoxChoices) choices.Add(choice);
          // Kept as a member because AddNavigationBoxes binds its events and other methods of the
          // frame can reach it. The Enter style is needed for wxEVT_TEXT_ENTER to be sent at all.
          m_pZoomBox = new wxComboBox(bar, CommandToWxId(id), wxString(), wxDefaultPosition, FromDIP(wxSize(80, -1)),
                                      choices, wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
          m_pZoomBox->SetToolTip(label);
          bar->AddControl(m_pZoomBox, label);
        } else {
          // Starts with the text the frame already holds in m_strPageBoxText, so a box created
          // later shows the current value.
          m_pPageBox = new wxTextCtrl(bar, CommandToWxId(id), m_strPageBoxText, wxDefaultPosition,
                                      FromDIP(wxSize(85, -1)), wxTE_CENTRE | wxTE_PROCESS_ENTER);
          m_pPageBox->SetToolTip(label);
          bar->AddControl(m_pPageBox, label);
        }
        // Skips the button code below; without it the id would be added a second time as a tool.
        continue;
      }
    }
    // The text format bar's font and size boxes are edit controls; its styles are check buttons
    // that show the caret's state.
    if (id == IDC_FONTNAME || id == IDC_FONTSIZE) {
      bar->AddControl(CreateTextFormatBox(this, bar, id), label);
      continue;
    }
    // Label, tip and help text are the same string. The null bitmap leaves the disabled look to
    // the tool bar.
    bar->AddTool(CommandToWxId(id), label, CommandBitmap(this, id), wxNullBitmap,
                 IsTextStyleCommand(id) ? wxITEM_CHECK : wxITEM_NORMAL, label, label, nullptr);
  }
  // Called after the loop, when the boxes that are permitted exist.
  if (def->id == 2874) AddNavigationBoxes(bar);
  // The customise command at the bar's end, in its overflow menu.
  wxAuiToolBarItem customise;
  customise.SetKind(wxITEM_NORMAL);
  customise.SetId(CommandToWxId(3325));
  customise.SetLabel(UiText(362, "Customise..."));
  wxAuiToolBarItemArray prepend, append;
  append.Add(customise);
  // Takes a list for the front and one for the end of the overflow menu; the front list stays
  // empty. These items are not among the bar's tools, so GetBarStates does not report the
  // customise command.
  bar->SetCustomOverflowItems(prepend, append);
  // Lays the tools out; until this call, tools that were added have no place or size.
  bar->Realize();
  ApplySavedToolBarOrder(bar, def->name);
  const wxString caption = UiText(def->captionId, def->caption);
  bar->SetName(def->name);
  bar->SetLabel(caption);
  wxAuiPaneInfo info;
  // A higher layer lies farther from the centre: bars at 10, the ruler at 5 and the panes at 1, so
  // the bars run along the outside and the ruler lies between them and the panes.
  info.Name(def->name).Caption(caption).ToolbarPane().Top().Layer(10).Gripper();
  // The text format bar docks only at the top and the bottom.
  if (std::strcmp(def->name, "TextFormatBar") == 0) info.LeftDockable(false).RightDockable(false);
  if (!m_mgr.AddPane(bar, info)) {
    // The refused bar is still a child window of the frame and would stay visible on it, so it has
    // to be destroyed. The manager refuses, for instance, a name that is already in use.
    bar->Destroy();
    return false;
  }
  // The three records belong together: GetBarStates walks m_barOrder and reads m_captions with
  // at(), which throws for a name without a caption.
  m_mapBars[def->name] = bar;
  m_barOrder.push_back(def->name);
  m_captions[def->name] = caption;
  return true;
}

// The boxes' own events become the commands and notifications of their ids, through the route.
void CMainFrame::AddNavigationBoxes(wxAuiToolBar*) {
  // The boxes are reached through the members, not the parameter. Either can be null when its
  // command is not permitted, so they are tested separately.
  if (m_pZoomBox) {
    // Enter and a pick from the list share the id and differ in the code, as with the size box of
    // the text format bar.
    m_pZoomBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnCmdMsg(IDC_NAV_ZOOMLIST, CN_COMMAND, nullptr); });
    m_pZoomBox->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnCmdMsg(IDC_NAV_ZOOMLIST, CBN_SELENDOK, nullptr); });
  }
  if (m_pPageBox) {
    m_pPageBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnCmdMsg(ID_PAGE_BOX, CN_COMMAND, nullptr); });
    m_pPageBox->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      // Focus events must go on to the control's own handling; without Skip the box could lose its
      // caret or fail to take the focus properly.
      event.Skip();
      OnCmdMsg(ID_PAGE_BOX, EN_SETFOCUS, nullptr);
    });
    m_pPageBox->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
      // Passed on for the same reason as the gain of focus.
      event.Skip();
      OnCmdMsg(ID_PAGE_BOX, EN_KILLFOCUS, nullptr);
    });
  }
}

// This and the methods below tie a creating operation to a row of kToolBars by name; the text has
// to match exactly, or CreateToolBar returns false. The edit bar's row is called "ToolBar", not
// "EditBar".
bool CMainFrame::CreateAlignBar() { return CreateToolBar("AlignBar"); }
bool CMainFrame::CreateTransBar() { return CreateToolBar("TransBar"); }
bool CMainFrame::CreateCompareBar() { return CreateToolBar("CompareBar"); }
bool CMainFrame::CreateEditBar() { return CreateToolBar("ToolBar"); }
bool CMainFrame::CreateNavBar() { return CreateToolBar("NavBar"); }
bool CMainFrame::CreateTextFormatBar() { return CreateToolBar("TextFormatBar"); }
bool CMainFrame::CreateBulletBar() { return CreateToolBar("BulletBar"); }
bool CMainFrame::CreateDrawBar() { return CreateToolBar("DrawBar"); }
bool CMainFrame::CreateStdBar() { return CreateToolBar("StdBar"); }
bool CMainFrame::CreateRedactBar() { return CreateToolBar("RedactBar"); }
bool CMainFrame::CreateAnnotBar() { return CreateToolBar("AnnotBar"); }
bool CMainFrame::CreateFormBar() { return CreateToolBar("FormBar"); }
bool CMainFrame::CreatePagesBar() { return CreateToolBar("PagesBar"); }

bool CMainFrame::CreateRuler() {
  // A second call keeps the first ruler and reports success.
  if (m_pRuler) return true;
  m_pRuler = new CRulerBar(this, 3216);
  // Added hidden and without a caption, and it cannot be torn off. Since it has a name in the same
  // manager, ShowBarOrPane("Ruler", true) can bring it up.
  return m_mgr.AddPane(m_pRuler, wxAuiPaneInfo().Name("Ruler").Caption("Ruler").Top().Layer(5).CaptionVisible(false)
                                     .Floatable(false).BestSize(FromDIP(wxSize(-1, 30))).Hide());
}

// Creates a window for each kPanes row and docks it on the left. It stops at the first pane the
// manager refuses; panes added before that one stay. No m_mgr.Update is made here, so the panes
// get their places with a later one.
bool CMainFrame::CreatePanes() {
  const wxSize size = FromDIP(wxSize(200, 200));
  for (const PaneDef& def : GetPaneDefs()) {
    wxWindow* pane = nullptr;
    const int id = CommandToWxId(def.id);
    // The class is chosen by the name in the table. A row whose name matches none of the tests
    // gets the general pane with its text, so a new pane with its own class needs a branch here as
    // well as a row.
    if (std::strcmp(def.name, "Differences") == 0) pane = new CDifferenceView(this, id);
    else if (std::strcmp(def.name, "Signatures") == 0) pane = new CSignatureView(this, id);
    else if (std::strcmp(def.name, "Thumbnails") == 0) pane = new ThumbnailPane(this, id);
    else if (std::strcmp(def.name, "Portfolios") == 0) pane = new CollectionPane(this, id);
    else if (std::strcmp(def.name, "Bookmarks") == 0) pane = CreateBookmarksPane(this, id);
    else if (std::strcmp(def.name, "Layers") == 0) pane = new CClassViewBar(this, id);
    else if (std::strcmp(def.name, "Comments") == 0) pane = new CAnnotView(this, id);
    else pane = new CFeaturePane(this, id, wxString::FromUTF8(def.holds));
    const wxString caption = UiText(def.captionId, def.caption);
    wxAuiPaneInfo info;
    info.Name(def.name).Caption(caption).Left().Layer(1).BestSize(size).MinSize(FromDIP(wxSize(80, 80)))
        .Floatable().CloseButton().MaximizeButton(false).Resizable().Dockable();
    // On refusal the window is destroyed, as it would otherwise remain a loose child of the frame.
    if (!m_mgr.AddPane(pane, info)) {
      pane->Destroy();
      return false;
    }
    // Recorded only for panes that were added, which GetPaneStates relies on when it reads the
    // caption with at().
    m_paneOrder.push_back(def.name);
    m_captions[def.name] = caption;
  }
  return true;
}

// Null has two meanings: the name is unknown, or it is "MenuBar", which is stored with a null
// window. The panes and the ruler are not in this map.
wxWindow* CMainFrame::FindBarByName(const std::string& name) const {
  auto it = m_mapBars.find(name);
  return it == m_mapBars.end() ? nullptr : it->second;
}

void CMainFrame::ApplyBarLayout(std::string_view topRows, std::string_view bottomRows, std::string_view hiddenBars) {
  // The menu bar is the frame's own and always on top: it takes the first top row without being a
  // docking bar, so the docking bars' rows start below it.
  const auto plan = PlanBarLayout(topRows, bottomRows, hiddenBars,
                                  [this](std::string_view name) { return m_mapBars.count(std::string(name)) > 0; });
  // Number of top rows taken by the menu bar, found in a pass of its own because the plan may list
  // docking bars ahead of it. It stays 0 when the menu bar is not in the top rows.
  int menuRows = 0;
  for (const auto& p : plan)
    if (p.name == "MenuBar" && p.top) menuRows = p.row + 1;
  for (const auto& p : plan) {
    if (p.name == "MenuBar") continue;
    // A reference into the manager, so the changes below take effect in place. For a name it does
    // not know, the manager gives its null pane, which the IsOk test catches.
    wxAuiPaneInfo& info = m_mgr.GetPane(wxString(p.name));
    if (!info.IsOk()) continue;
    // Closes the gap left by the menu bar. With the menu bar in row 0, menuRows is 1, and bars
    // planned for rows 1 and 2 dock in rows 0 and 1. Bottom rows are used as planned.
    const int row = p.top ? p.row - (p.row >= menuRows ? menuRows : 0) : p.row;
    if (p.top) info.Top(); else info.Bottom();
    // Layer 10 is the one CreateToolBar uses; keeping it leaves the bars outside the ruler and the
    // panes.
    info.Layer(10).Row(row).Position(p.position).Show(p.shown);
  }
  // One update after the loop applies the whole layout at once, instead of moving the bars one by
  // one in front of the user.
  m_mgr.Update();
}

// Works for bars, panes and the ruler, because they share one manager and one set of names.
// "MenuBar" is not in the manager and gives false, like an unknown name.
bool CMainFrame::ShowBarOrPane(const std::string& name, bool show) {
  wxAuiPaneInfo& info = m_mgr.GetPane(wxString(name));
  if (!info.IsOk()) return false;
  info.Show(show);
  // Show only sets a flag; the window appears or goes away with this call.
  m_mgr.Update();
  return true;
}

// Titles without their mnemonics, in display order; the list is empty while no menu bar is set.
std::vector<wxString> CMainFrame::GetMenuTitles() const {
  std::vector<wxString> titles;
  if (wxMenuBar* bar = GetMenuBar())
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) titles.push_back(bar->GetMenuLabelText(i));
  return titles;
}

std::vector<FrameBarState> CMainFrame::GetBarStates() const {
  std::vector<FrameBarState> states;
  // GetPane is not a const method in wxWidgets. The panes are only read here, so the cast does not
  // break the promise of this const method.
  auto& mgr = const_cast<wxAuiManager&>(m_mgr);
  for (const auto& name : m_barOrder) {
    wxAuiPaneInfo& info = mgr.GetPane(wxString(name));
    if (!info.IsOk()) continue;
    FrameBarState s;
    s.name = name;
    s.caption = m_captions.at(name);
    // Anything not docked at the bottom counts as top, bars docked at the left or right included.
    s.top = info.dock_direction != wxAUI_DOCK_BOTTOM;
    s.row = info.dock_row;
    s.position = info.dock_pos;
    s.shown = info.IsShown();
    if (auto* bar = dynamic_cast<wxAuiToolBar*>(info.window))
      for (size_t i = 0; i < bar->GetToolCount(); ++i)
        if (wxAuiToolBarItem* item = bar->FindToolByIndex(int(i)); item && item->GetKind() != wxITEM_SEPARATOR)
          s.commands.push_back(WxIdToCommand(item->GetId()));
    states.push_back(std::move(s));
  }
  return states;
}

std::vector<FramePaneState> CMainFrame::GetPaneStates() const {
  std::vector<FramePaneState> states;
  // Cast for reading only, as in GetBarStates.
  auto& mgr = const_cast<wxAuiManager&>(m_mgr);
  for (const auto& name : m_paneOrder) {
    wxAuiPaneInfo& info = mgr.GetPane(wxString(name));
    // A pane the manager no longer knows is left out, so the result can be shorter than
    // m_paneOrder.
    if (info.IsOk()) states.push_back({name, m_captions.at(name), info.IsShown()});
  }
  return states;
}

std::vector<wxString> CMainFrame::GetStatusTexts() const {
  std::vector<wxString> texts;
  // The signature pane shows its verdict in a window of its own over the field.
  if (auto* main = dynamic_cast<CMainStatusBar*>(GetStatusBar())) {
    // Pane ids, not field numbers, are used here, so the texts follow the set of panes the bar
    // shows at the moment.
    for (unsigned pane : main->GetPaneIds()) texts.push_back(main->GetPaneText(pane));
  } else if (wxStatusBar* bar = GetStatusBar()) {
    // For a status bar of another class; the plain field texts are enough there.
    for (int i = 0; i < bar->GetFieldsCount(); ++i) texts.push_back(bar->GetStatusText(i));
  }
  return texts;
}

void CMainFrame::OnBarMenu(wxCommandEvent& event) {
  // Reverses the numbering of the Toolbars submenu. An id below the first would wrap to a huge
  // number, so the one comparison below rejects ids on either side of the table.
  const size_t index = size_t(event.GetId()) - ID_FRAME_BAR_FIRST;
  if (index < std::size(kToolBars)) ShowBarOrPane(kToolBars[index].name, event.IsChecked());
}

void CMainFrame::OnUpdateBarMenu(wxUpdateUIEvent& event) {
  const size_t index = size_t(event.GetId()) - ID_FRAME_BAR_FIRST;
  // Both branches name existing objects, so the reference binds without a copy. The library's null
  // pane stands for an id outside the table and fails IsOk.
  wxAuiPaneInfo& info = index < std::size(kToolBars) ? m_mgr.GetPane(kToolBars[index].name) : wxAuiNullPaneInfo;
  // A bar that was not created has an entry in the submenu all the same; it is greyed here, so
  // OnBarMenu is not called for it.
  event.Enable(info.IsOk());
  // The tick is read from the manager each time, so it is right even when the bar was hidden by a
  // layout and not through this menu.
  event.Check(info.IsOk() && info.IsShown());
}

void CMainFrame::OnPaneMenu(wxCommandEvent& event) {
  // Same reversal as for the bars, with the first id of the pane range.
  const size_t index = size_t(event.GetId()) - ID_FRAME_PANE_FIRST;
  if (index < std::size(kPanes)) ShowBarOrPane(kPanes[index].name, event.IsChecked());
}

void CMainFrame::OnUpdatePaneMenu(wxUpdateUIEvent& event) {
  const size_t index = size_t(event.GetId()) - ID_FRAME_PANE_FIRST;
  wxAuiPaneInfo& info = index < std::size(kPanes) ? m_mgr.GetPane(kPanes[index].name) : wxAuiNullPaneInfo;
  event.Enable(info.IsOk());
  // Also clears the tick after the user has closed a pane with its own close button, as that hides
  // the pane in the manager.
  event.Check(info.IsOk() && info.IsShown());
}
