#pragma once
// The open dialog (Windows only), over GetOpenFileNameW; names and texts in UTF-8.
#include <functional>
#include <string>

#include "toolkit/Classes.h"

class TBitmap;

inline constexpr unsigned ofHideReadOnly = 0x01, ofAllowMultiSelect = 0x02, ofFileMustExist = 0x04,
                          ofPathMustExist = 0x08;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}
    // "description|pattern|description|pattern..." in UTF-8; patterns joined by ";".
    std::string Filter;
    int FilterIndex = 1;
    std::string InitialDir; // UTF-8
    std::string Title;      // UTF-8
    unsigned Options = ofHideReadOnly;
    // The chosen files, full UTF-8 paths, in the dialog's order; FileName is the first.
    std::string FileName;
    TStringList& Files() { return FFiles; }
    // When set, the dialog has a preview pane beside its file list: the file chosen in the list
    // is decoded by it into the bitmap and shown scaled to fit, with its size in pixels. False or
    // an exception leaves the pane empty; nothing is reported.
    std::function<bool(const std::string& FileName, TBitmap& Bitmap)> DecodePreview;
    // Runs the dialog; false when it is cancelled.
    bool Execute();
    std::string ClassName() const override { return "TOpenDialog"; }

private:
    TStringList FFiles;
};

// The chosen names in a buffer filled by GetOpenFileNameW: one full path, or with several files
// the folder and each name, all zero-terminated, closed by an empty string. UTF-8 results.
void ParseOpenFileNames(const wchar_t* Buffer, std::size_t Size, TStringList& Files);
// The filter in the form the dialog takes: UTF-16, '|' becomes a zero, two zeros at the end.
std::wstring OpenDialogFilter(const std::string& Filter);

// The largest size of Width x Height that fits into BoxWidth x BoxHeight keeping its proportions;
// never enlarged, and at least 1 x 1 for a picture that is not empty.
void FitPreview(int Width, int Height, int BoxWidth, int BoxHeight, int& FitWidth, int& FitHeight);
