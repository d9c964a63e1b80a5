/*
 * Builds the program's runtime on construction and removes its extracted files on destruction.
 * Problems met while loading the information content and the standard list are appended to
 * problems_, and StandardList() appends to them again on each call.
 */
#include "ent/program_runtime.h"

#include "common/runtime_folder.h"
#include "ent/current_standard.h"
#include "ent/ent_info.h"
#include "ent/work_type_master.h"

namespace velview {

ProgramRuntime::ProgramRuntime() {
    sys_.ExtractAll();
    SetWorkTypeMasterFolder(sys_.Folder());
    ent_.Extract();
    // Each problem from replacing the information content is prefixed with "EntInfo.tin: " so the
    // log shows where it came from.
    for (auto& p : TEntInfo::Instance().ReplaceContent(ent_.InformationTree().Values().Lines()))
        problems_.push_back("EntInfo.tin: " + p);
    SetBuiltInStandardText(ent_.StandardListTree().Values().Lines());
    TEntTypeList list = LoadStandardList(&problems_);
    ChooseCurrentStandard(list, ProgramFolder());
}

ProgramRuntime::~ProgramRuntime() {
    ent_.DeleteFiles();
    sys_.RemoveAll();
}

TEntTypeList ProgramRuntime::StandardList() { return LoadStandardList(&problems_); }

}  // namespace velview
