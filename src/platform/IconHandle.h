#pragma once

class QIcon;

// An icon loaded from the program's resources; the program only passes handles around.
struct IconHandle;
using HICON = const IconHandle*;

// Loads icon resource `id` (":/icons/<id>.png"); the handle lives until the process ends. Answers
// null when there is no such icon.
HICON LoadIconResource(int id);
const QIcon& IconImage(HICON icon);
