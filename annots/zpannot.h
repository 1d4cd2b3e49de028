// Annotations of a page.
#pragma once

// Frees a page's annotation list; NULL is ignored.
void zpAnnotListFree(void* list);
