#include "gui/dialogs/securitydlg.h"

SecurityDlg::SecurityDlg(ZPDoc*, wxWindow* parent) : CDialog(parent, wxID_ANY, "Document Security") {}
int SecurityDlg::DoModal() { return IDCANCEL; }
