// Program installation: the check for the 4.0 program, the removal of earlier program files,
// the copy of the new program files, and the data of a first installation.
#pragma once

#include <cstdint>

void CheckOldProgram();
void EraseOldProgram();
void CopyProgramFiles();

// The data set-up of a first installation: sample data or an empty account list.
void SetUpData();
