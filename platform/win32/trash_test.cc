// The move to the Recycle Bin through the Windows layer, with the shell's
// answers through the host table: the file operation of the test's own in
// the place of the shell's (IFileOperation, which Wine 8 has as a stub
// only), and SHFileOperationW's checks and answers where there is none.
// A file the Recycle Bin would not take, or that the shell fails to move,
// stays as it was; one SHFileOperationW moves under Wine is in Wine's
// trash with its attributes.  (The dialogue's move: the Wine suite.)
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/services.h"
#include "tests/windows/layer_fixture.h"

namespace win32_test {
namespace {

// A file operation as the shell's answers: once told to delete an item, it
// asks the sink first with `pre_flags` (the item recycled, or deleted for
// good), does what it was told unless the sink refuses (the item moved into
// `bin`, a folder, when `moves`), and tells the sink `post_result`.  With
// `implemented` false every method is E_NOTIMPL, as Wine 8's.
class FakeOperation : public IFileOperation {
 public:
  bool implemented = true;
  DWORD pre_flags = TSF_DELETE_RECYCLE_IF_POSSIBLE;
  bool moves = true;
  std::wstring bin;
  HRESULT post_result = S_OK;
  void (*before_delete)() = nullptr;  // what happens on the host right before the sink is asked
  std::wstring deleted;               // the item's path as the shell got it
  bool performed = false;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IFileOperation) return *out = nullptr, E_NOINTERFACE;
    *out = static_cast<IFileOperation*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE Advise(IFileOperationProgressSink* sink, DWORD* cookie) override {
    if (!implemented) return E_NOTIMPL;
    sink_ = sink;
    *cookie = 7;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
    if (cookie == 7) sink_ = nullptr;
    return implemented ? S_OK : E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetOperationFlags(DWORD flags) override {
    if (!implemented) return E_NOTIMPL;
    flags_ = flags;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DeleteItem(IShellItem* item, IFileOperationProgressSink*) override {
    if (!implemented) return E_NOTIMPL;
    item_ = item;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PerformOperations() override {
    if (!implemented) return E_NOTIMPL;
    performed = true;
    EXPECT_TRUE((flags_ & FOF_ALLOWUNDO) && (flags_ & FOF_NOCONFIRMATION) && (flags_ & FOF_NOERRORUI) &&
                (flags_ & FOF_NO_CONNECTED_ELEMENTS))
        << "the operation must recycle the file alone, and show nothing";
    if (sink_ == nullptr || item_ == nullptr) return E_UNEXPECTED;
    wchar_t* path = nullptr;
    if (FAILED(item_->GetDisplayName(SIGDN_FILESYSPATH, &path))) return E_UNEXPECTED;
    deleted = path;
    CoTaskMemFree(path);
    if (before_delete) before_delete();
    const HRESULT asked = sink_->PreDeleteItem(pre_flags, item_);
    if (FAILED(asked)) return asked;
    if (moves) MoveFileW(deleted.c_str(), (bin + deleted.substr(deleted.rfind(L'\\'))).c_str());
    sink_->PostDeleteItem(pre_flags, item_, post_result, nullptr);
    return post_result;
  }
  HRESULT STDMETHODCALLTYPE GetAnyOperationsAborted(BOOL*) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE SetProgressMessage(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetProgressDialog(IOperationsProgressDialog*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetProperties(IPropertyChangeArray*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOwnerWindow(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ApplyPropertiesToItem(IShellItem*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ApplyPropertiesToItems(IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RenameItem(IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RenameItems(IUnknown*, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveItem(IShellItem*, IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE MoveItems(IUnknown*, IShellItem*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyItem(IShellItem*, IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CopyItems(IUnknown*, IShellItem*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteItems(IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NewItem(IShellItem*, DWORD, LPCWSTR, LPCWSTR, IFileOperationProgressSink*) override {
    return E_NOTIMPL;
  }

 private:
  IFileOperationProgressSink* sink_ = nullptr;
  IShellItem* item_ = nullptr;
  DWORD flags_ = 0;
};

// The shell as a case has it: its file operation, and SHFileOperationW's
// side.
FakeOperation* operation = nullptr;
UINT drive_type = DRIVE_FIXED;
HRESULT bin_answer = S_OK;          // what SHQueryRecycleBinW answers
bool shell_aborts = false;          // SHFileOperationW aborts, as Wine's when its trash fails
int shell_operations = 0;           // SHFileOperationW calls
decltype(&::SHFileOperationW) real_shell_file_operation = nullptr;

HRESULT WINAPI fake_create_instance(REFCLSID clsid, IUnknown*, DWORD, REFIID iid, void** out) {
  if (clsid != CLSID_FileOperation || iid != IID_IFileOperation || operation == nullptr)
    return *out = nullptr, REGDB_E_CLASSNOTREG;
  *out = static_cast<IFileOperation*>(operation);
  return S_OK;
}
UINT WINAPI fake_drive_type(LPCWSTR) { return drive_type; }
HRESULT WINAPI fake_query_bin(LPCWSTR, SHQUERYRBINFO*) { return bin_answer; }
int WINAPI fake_shell_file_operation(SHFILEOPSTRUCTW* op) {
  shell_operations++;
  // Without FOF_WANTNUKEWARNING Wine deletes a file its trash cannot take for good.
  constexpr FILEOP_FLAGS kept = FOF_ALLOWUNDO | FOF_WANTNUKEWARNING | FOF_NOCONFIRMATION | FOF_NO_CONNECTED_ELEMENTS;
  EXPECT_EQ(op->fFlags & kept, kept);
  if (!shell_aborts) return real_shell_file_operation(op);
  op->fAnyOperationsAborted = TRUE;
  return 0;
}

// The files/ folder of Wine's trash, where its SHFileOperationW moves a
// file ($XDG_DATA_HOME/Trash/files, as the Wine suite sets it), and the
// names in it; "" where there is none to look at (Windows itself).
std::wstring wine_trash_files() {
  wchar_t data[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"XDG_DATA_HOME", data, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || data[0] != L'/') return L"";
  std::wstring path = L"\\\\?\\unix" + std::wstring(data) + L"/Trash/files";
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::vector<std::wstring> names_in(const std::wstring& folder) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    if (data.cFileName[0] != L'.') out.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return out;
}

class Trash : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    operation_ = FakeOperation();
    operation = &operation_;
    drive_type = DRIVE_FIXED;
    bin_answer = S_OK;
    shell_aborts = false;
    shell_operations = 0;
    real_shell_file_operation = win32.shell_file_operation;
    win32.co_create_instance = fake_create_instance;
    win32.get_drive_type = fake_drive_type;
    win32.query_recycle_bin = fake_query_bin;
    win32.shell_file_operation = fake_shell_file_operation;
  }
  void TearDown() override {
    operation = nullptr;
    Layer::TearDown();
  }

  // PLAN.TXT, read-only, hidden and holding "plan", shown by a search of C:.
  void show_plan() {
    make_dir("bin");
    make_file("plan.txt", "plan");
    ASSERT_TRUE(SetFileAttributesW(at("plan.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    start_on_c();
    ASSERT_EQ(names("PLAN.TXT", DOS_EVERY_ENTRY), std::vector<std::string>{"PLAN.TXT"});
    operation_.bin = at("bin");
  }

  FakeOperation operation_;
};

constexpr DWORD kPlanBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;

struct ShellCase {
  const char* label;
  bool operation;     // the shell has its file operation
  DWORD pre_flags;    // what its sink hears before the delete
  bool moves;         // the operation moves the file
  HRESULT post;       // what the sink hears after it
  UINT drive_type;    // without the operation: the drive's type,
  HRESULT bin;        // what its Recycle Bin answers,
  bool aborts;        // and whether SHFileOperationW aborts
  int result;         // what dos_trash gives
  bool in_bin;        // the file is gone from its folder, in the bin
};
void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.label; }

constexpr DWORD RECYCLE = TSF_DELETE_RECYCLE_IF_POSSIBLE;
constexpr HRESULT DENIED = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);

class ShellAnswers : public Trash, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellAnswers, MoveTheFileOrLeaveItAsItWas) {
  const ShellCase& c = GetParam();
  operation_.implemented = c.operation;
  operation_.pre_flags = c.pre_flags;
  operation_.moves = c.moves;
  operation_.post_result = c.post;
  drive_type = c.drive_type;
  bin_answer = c.bin;
  shell_aborts = c.aborts;
  show_plan();
  const std::wstring wine_trash = wine_trash_files();
  const std::vector<std::wstring> trashed_before = names_in(wine_trash);
  EXPECT_EQ(dos_trash("PLAN.TXT"), c.result);
  if (c.operation) {
    EXPECT_EQ(narrow(operation_.deleted), shown("plan.txt")) << "the shell is given the path as Windows shows it";
  }
  EXPECT_EQ(exists("plan.txt"), !c.in_bin);
  EXPECT_EQ(exists("bin/plan.txt"), c.in_bin && c.operation);
  const std::string where = c.in_bin ? "bin/plan.txt" : "plan.txt";
  if (c.operation || !c.in_bin) {
    EXPECT_EQ(read_file(where), "plan");
    EXPECT_EQ(attributes(where) & kPlanBits, kPlanBits) << "the attributes go with the file";
  }
  EXPECT_EQ(names("PLAN.TXT", DOS_EVERY_ENTRY).size(), c.in_bin ? 0u : 1u);
  if (!c.operation && c.in_bin && !wine_trash.empty()) {
    // In Wine's trash, under its name or one made unique: the one entry new there.
    std::vector<std::wstring> added = names_in(wine_trash);
    std::erase_if(added, [&](const std::wstring& n) { return std::ranges::count(trashed_before, n) > 0; });
    ASSERT_EQ(added.size(), 1u);
    const std::wstring in_trash = wine_trash + L"\\" + added[0];
    EXPECT_EQ(GetFileAttributesW(in_trash.c_str()) & kPlanBits, kPlanBits) << "the attributes go with the file";
  }
  const bool asked_shell = !c.operation && c.drive_type == DRIVE_FIXED && c.bin == S_OK;
  EXPECT_EQ(shell_operations, asked_shell ? 1 : 0) << "SHFileOperationW only where a Recycle Bin answers";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShellAnswers,
    ::testing::Values(
        ShellCase{"recycled", true, RECYCLE, true, S_OK, DRIVE_FIXED, S_OK, false, 0, true},
        ShellCase{"would_be_deleted_for_good", true, 0, true, S_OK, DRIVE_FIXED, S_OK, false, DOS_NO_TRASH, false},
        ShellCase{"recycle_fails", true, RECYCLE, false, DENIED, DRIVE_FIXED, S_OK, false, DOS_ERR_ACCESS_DENIED,
                  false},
        ShellCase{"said_moved_but_stands", true, RECYCLE, false, S_OK, DRIVE_FIXED, S_OK, false,
                  DOS_ERR_ACCESS_DENIED, false},
        ShellCase{"no_operation_removable_drive", false, 0, false, S_OK, DRIVE_REMOVABLE, S_OK, false, DOS_NO_TRASH,
                  false},
        ShellCase{"no_operation_network_drive", false, 0, false, S_OK, DRIVE_REMOTE, S_OK, false, DOS_NO_TRASH, false},
        ShellCase{"no_operation_no_bin_answers", false, 0, false, S_OK, DRIVE_FIXED, E_FAIL, false, DOS_NO_TRASH,
                  false},
        ShellCase{"no_operation_trash_fails", false, 0, false, S_OK, DRIVE_FIXED, S_OK, true, DOS_NO_TRASH, false},
        ShellCase{"no_operation_moved_by_the_shell", false, 0, false, S_OK, DRIVE_FIXED, S_OK, false, 0, true}),
    [](const auto& info) { return std::string(info.param.label); });

// The name taken by another file between the question and the move: the
// sink, asked right before the delete, refuses it, and neither file goes.
std::wstring shown_file, aside_file;  // the file the search showed, and where the host puts it

// The host renames the file shown aside and makes another under its name.
void put_another_in_its_place() {
  ASSERT_TRUE(MoveFileW(shown_file.c_str(), aside_file.c_str()));
  HANDLE h = CreateFileW(shown_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, "other", 5, &written, nullptr);
  CloseHandle(h);
}

TEST_F(Trash, AFilePutInItsPlaceRightBeforeTheMoveIsNotMoved) {
  show_plan();
  shown_file = at("plan.txt");
  aside_file = at("plan.old");
  operation_.before_delete = put_another_in_its_place;
  EXPECT_EQ(dos_trash("PLAN.TXT"), DOS_ENTRY_CHANGED);
  EXPECT_EQ(read_file("plan.txt"), "other");
  EXPECT_EQ(read_file("plan.old"), "plan");
  EXPECT_FALSE(exists("bin/plan.txt"));
}

}  // namespace
}  // namespace win32_test
