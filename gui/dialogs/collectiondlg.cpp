#include "gui/dialogs/collectiondlg.h"

CollectionDlg::CollectionDlg(ZPDoc*, int, wxWindow* parent) : CDialog(parent, wxID_ANY, "Save Portfolio") {}
int CollectionDlg::DoModal() { return IDCANCEL; }
