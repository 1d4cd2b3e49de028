// Zip archives in the document window: an archive expanded into a folder (its own, or one the user
// chooses), and optionally one of the expanded files picked to open. The extraction itself is the
// engine's (render/dvkunzip.h): entries that would land outside the folder are refused, and the
// process's working folder is never changed.
#pragma once
#include <wx/string.h>

class COrvaloUnekDoc;

// The filter of the archive's file chooser: all PDF documents and templates, PDF documents, PDF
// templates of extension templateExt, then all files; with an empty extension only the last two.
wxString ArchiveChooserFilter(const wxString& templateExt);

// Expands the archive at path. choose false: into the archive's own folder, and nothing is
// returned. choose true: into a folder the user picks, then the user picks one of the expanded
// files, whose path is returned (empty on Cancel). *done is set when the expansion ran.
wxString ExtractZipArchive(COrvaloUnekDoc* doc, const wxString& path, bool choose, bool* done);
// Asks for the folder into which the archive is expanded, starting at the archive's; empty on Cancel.
wxString ChooseExtractFolder(const wxString& archive);
// Lets the user pick an expanded file in folder; a path that does not exist is refused with a
// message and the chooser shown again. Empty on Cancel.
wxString ChooseFileFromArchive(const wxString& folder);
