// The problem report of a document open for editing: the pages whose text does not fit are given
// their text lines (stored text boxes become galleys again), then every page of the document, or
// every PDF member of its portfolio, is preflighted for overset text and auto-fit scaling.
#pragma once

struct DVKDoc;
struct ZPFlightCheck;

// *findings is the preflight's record (NULL when it found nothing and no check failed). 0, the
// preparation's error code (the preflight then still runs over what could be prepared), or
// DVK_ERR_CANCEL when the user stopped the preparation; NULL arguments are DVK_ERR_MISSING_ARGS.
int dvkDocProblemReport(DVKDoc* doc, ZPFlightCheck** findings);
