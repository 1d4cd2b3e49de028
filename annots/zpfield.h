// Form-field records of a page.
#pragma once

struct ZPAcroForm;
struct ZPPage;

// Frees the page's form-field records from the first one; NULL is ignored.
void zpPageFreeFieldList(ZPPage* page, ZPAcroForm* first);
