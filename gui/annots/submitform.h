// Sending a form's data for a push button's SubmitForm action: posted over HTTP or HTTPS, or
// attached to a mail message for a mailto address.
#pragma once

struct ZPAcroForm;
struct ZPDoc;

// Sends the data of the widget's SubmitForm action. 0 on success or when there is nothing to send,
// else the error code it records.
int SubmitFormAction(ZPDoc* doc, ZPAcroForm* field);
