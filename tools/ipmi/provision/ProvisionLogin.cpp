/*
 * Settles which BMC login a run reports and turns it into the node.json text.
 * ProvisionLoginFromFile parses the settings text; for a random user it draws a password and has
 * WithPassword build a changed copy, otherwise FileAdministrator picks a login the text already
 * sets. ProvisionNodeJson then reads that PROVISION_LOGIN, so ProvisionLoginRelease has to come
 * after it. Buffers that held a password are scrubbed before they are freed here.
 */
#include "tools/ipmi/provision/ProvisionLogin.h"

#include "tools/ipmi/TextBuffer.h"
#include "tools/ipmi/commands/Channel.h"
#include "tools/ipmi/provision/Password.h"

namespace {

constexpr UINTN MaxLines = 2048;  // as many keys as the commit reads

// "User<N>" with N 1 to 63, else 0.
UINT8 UserOf(const char *Section) {
  if (!ConfigSamePrefix(Section, "User") || Section[4] == 0) return 0;
  UINTN Id = 0;
  for (const char *C = Section + 4; *C != 0; C++) {
    // The bound is tested before the multiplication, so Id stays small however many digits follow:
    // for "User12345", with a limit of 63, Id is 123 when '4' comes and the loop ends.
    if (*C < '0' || *C > '9' || Id > IpmiMaxUserId) return 0;
    Id = Id * 10 + (UINTN)(*C - '0');
  }
  return Id >= 1 && Id <= IpmiMaxUserId ? (UINT8)Id : 0;
}

// The file's first administrator with a password, as the file says it.
VOID FileAdministrator(const CONFIG_LINE *Lines, UINTN Count, PROVISION_LOGIN *Login) {
  // Indexed by user ID, so that several sections of one user add up to one entry. Password points
  // to a Value of Lines and holds only as long as they do, hence the copy into Login.
  struct SEEN {
    UINT32 First;  // the line of its first key, 0: no section
    BOOLEAN Admin, Disabled;
    const char *Password;
  } Users[IpmiMaxUserId + 1] = {};
  for (UINTN I = 0; I < Count; I++) {
    UINT8 Id = UserOf(Lines[I].Section);
    if (Id == 0) continue;
    SEEN &U = Users[Id];
    if (U.First == 0) U.First = Lines[I].Line;
    // An empty Password leaves an earlier one standing; of several others the last counts.
    if (ConfigSame(Lines[I].Key, "Password") && Lines[I].Value[0] != 0) U.Password = Lines[I].Value;
    if (ConfigSame(Lines[I].Key, "Lan_Privilege_Limit")) {
      U.Admin = ConfigSame(Lines[I].Value, "Administrator");
    }
    if (ConfigSame(Lines[I].Key, "Enable_User")) U.Disabled = ConfigSame(Lines[I].Value, "No");
  }
  UINT32 Best = 0;
  for (UINT8 Id = 1; Id <= IpmiMaxUserId; Id++) {
    const SEEN &U = Users[Id];
    if (U.First == 0 || !U.Admin || U.Disabled || U.Password == nullptr) continue;
    if (Best != 0 && U.First > Best) continue;
    Best = U.First;
    Login->User = Id;
    UINTN L = 0;
    for (; U.Password[L] != 0 && L + 1 < NodePasswordSize; L++) Login->Password[L] = U.Password[L];
    Login->Password[L] = 0;
  }
}

// The file with the random password in User's sections: each Password line
// of them rewritten, else a line after its Username (some BMCs take a
// password only for a named user) or before its first key, else a section
// of its own at the end. Lines keep their ends.
EFI_STATUS WithPassword(const char *Data, UINTN Size, const CONFIG_LINE *Lines, UINTN Count,
                        PROVISION_LOGIN *Login) {
  UINT32 Insert = 0;  // the line the new one goes before
  BOOLEAN Named = FALSE;
  UINTN Replaced = 0;
  for (UINTN I = 0; I < Count; I++) {
    if (UserOf(Lines[I].Section) != Login->User) continue;
    if (Insert == 0) Insert = Lines[I].Line;
    if (!Named && ConfigSame(Lines[I].Key, "Username")) Insert = Lines[I].Line + 1, Named = TRUE;
    if (ConfigSame(Lines[I].Key, "Password")) Replaced++;
  }
  Login->Overridden = Replaced != 0;
  // Each line written holds at most this much more than the one it stands for.
  constexpr UINTN Growth = 40;
  // One share more than the lines replaced covers a single inserted line; the 64 bytes are for the
  // section text added at the end.
  UINTN Room = Size + (Replaced + 1) * Growth + 64;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, Room, (VOID **)&Login->Text)) ||
      Login->Text == nullptr) {
    Login->Text = nullptr;
    return EFI_OUT_OF_RESOURCES;
  }
  // Set before any text is written, since ProvisionLoginRelease scrubs this many bytes even after
  // an error.
  Login->Room = Room;
  TEXT_BUFFER T = TextStart(Login->Text, Room);
  auto PasswordLine = [&](const char *End) {
    TextAdd(&T, "\tPassword\t");
    TextAdd(&T, Login->Password);
    TextAdd(&T, End);
  };
  UINTN Next = 0;
  for (UINT32 Number = 1; Next < Size; Number++) {
    UINTN Start = Next, End = Start;
    while (End < Size && Data[End] != '\n') End++;
    Next = End + 1;
    const char *Ending = End < Size ? (End > Start && Data[End - 1] == '\r' ? "\r\n" : "\n") : "";
    BOOLEAN Rewrite = FALSE;
    // Stopping at the first key past Number relies on Lines being in file order.
    for (UINTN I = 0; I < Count && Lines[I].Line <= Number; I++) {
      Rewrite |= Lines[I].Line == Number && UserOf(Lines[I].Section) == Login->User &&
                 ConfigSame(Lines[I].Key, "Password");
    }
    // The new line borrows the ending of the line it precedes, or a newline where that has none,
    // as the two would otherwise run together.
    if (Replaced == 0 && Number == Insert) PasswordLine(Ending[0] != 0 ? Ending : "\n");
    if (Rewrite) {
      PasswordLine(Ending);
    } else {
      // End stops at the newline, so a '\r' before it is copied with the text.
      for (UINTN I = Start; I < End && I < Size; I++) TextChar(&T, Data[I]);
      if (End < Size) TextChar(&T, '\n');
    }
  }
  // Insert is still 0 when the user has no key in the file; line numbers start at 1, so the loop
  // above has then inserted nothing.
  if (Insert == 0) {
    if (Size != 0 && Data[Size - 1] != '\n') TextChar(&T, '\n');
    TextAdd(&T, "Section User");
    TextNumber(&T, Login->User, 10, 1, '0');
    TextChar(&T, '\n');
    PasswordLine("\n");
    TextAdd(&T, "EndSection\n");
  }
  Login->Size = T.Length;
  // A copy that fills its room counts as cut short, so that no partial file is committed.
  return T.Length + 1 < Room ? EFI_SUCCESS : EFI_BUFFER_TOO_SMALL;
}

}  // namespace

EFI_STATUS ProvisionLoginFromFile(IPMI_TOOL *Tool, const char *Data, UINTN Size, UINT8 RandomUser,
                                  PROVISION_LOGIN *Login) {
  *Login = {};
  CONFIG_LINE *Lines = nullptr;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, MaxLines * sizeof(CONFIG_LINE), (VOID **)&Lines)) ||
      Lines == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN Count = 0;
  CONFIG_ERROR Error;
  BOOLEAN Parsed = !EFI_ERROR(ConfigParse(Data, Size, Lines, MaxLines, &Count, &Error));
  EFI_STATUS Status = EFI_SUCCESS;
  if (RandomUser != 0) {
    Login->User = RandomUser;
    Login->Random = TRUE;
    Status = ProvisionRandomPassword(Tool, Login->Password);
    // A file that does not parse goes to the commit as it is, to be named.
    if (!EFI_ERROR(Status) && Parsed) Status = WithPassword(Data, Size, Lines, Count, Login);
  } else if (Parsed) {
    FileAdministrator(Lines, Count, Login);
  }
  // The lines hold the file's own passwords.
  ToolScrub(Lines, MaxLines * sizeof(CONFIG_LINE));
  BS->FreePool(Lines);
  if (EFI_ERROR(Status)) ProvisionLoginRelease(Login);
  return Status;
}

VOID ProvisionLoginRelease(PROVISION_LOGIN *Login) {
  if (Login->Text != nullptr) {
    ToolScrub(Login->Text, Login->Room);
    BS->FreePool(Login->Text);
  }
  // Last, because Text and Room are needed above.
  ToolScrub(Login, sizeof(*Login));
}

EFI_STATUS ProvisionNodeJson(IPMI_TOOL *Tool, const CHAR16 *Name, const PROVISION_LOGIN *Login,
                             UINTN WaitSeconds, char **Json, UINTN *Length, char *Why,
                             UINTN WhySize) {
  TEXT_BUFFER Reason = TextStart(Why, WhySize);
  *Json = nullptr;
  *Length = 0;
  NODE_RECORD *Record = nullptr;
  constexpr UINTN JsonRoom = 4096;
  if (EFI_ERROR(BS->AllocatePool(EfiLoaderData, sizeof(NODE_RECORD), (VOID **)&Record)) ||
      Record == nullptr ||
      EFI_ERROR(BS->AllocatePool(EfiLoaderData, JsonRoom, (VOID **)Json)) || *Json == nullptr) {
    if (Record != nullptr) BS->FreePool(Record);
    *Json = nullptr;
    TextAdd(&Reason, "node.json: out of memory");
    return EFI_OUT_OF_RESOURCES;
  }
  ZeroMem(Record, sizeof(*Record));
  // The casts lose nothing for a name from ProvisionSafeName, which is plain ASCII; the zeroed
  // record supplies the terminator.
  for (UINTN I = 0; Name[I] != 0 && I + 1 < NodeTextSize; I++) Record->Name[I] = (char)Name[I];
  NodeReadSmbios(Tool, Record);
  NodeReadPorts(Tool->ImageHandle, Record);
  EFI_STATUS Status = NodeReadBmcAddress(Tool, WaitSeconds, Record);
  if (EFI_ERROR(Status)) {
    TextAdd(&Reason, "node.json: the BMC reports no LAN address");
  } else if (Login->User != 0) {
    CHAR16 User[IpmiUserNameSize + 1];
    Status = ToolGetUserName(Tool, EFI_TEXT("node.json: Get User Name"), Login->User, User);
    if (EFI_ERROR(Status)) TextAdd(&Reason, "node.json: the BMC did not give the user's name");
    for (UINTN I = 0; !EFI_ERROR(Status) && User[I] != 0 && I + 1 < NodeUsernameSize; I++) {
      Record->Username[I] = (char)User[I];
    }
    CopyMem(Record->Password, Login->Password, NodePasswordSize);
  }
  if (!EFI_ERROR(Status)) {
    *Length = NodeRecordJson(Record, *Json, JsonRoom);
    if (*Length == 0) TextAdd(&Reason, "node.json: longer than it can be"), Status = EFI_BUFFER_TOO_SMALL;
  }
  NodeRecordScrub(Record);
  BS->FreePool(Record);
  if (EFI_ERROR(Status)) {
    // An error may come after the password went into the JSON, so the whole buffer is scrubbed;
    // *Length is 0 here and would not tell how much was written.
    ToolScrub(*Json, JsonRoom);
    BS->FreePool(*Json);
    *Json = nullptr;
    *Length = 0;
  }
  return Status;
}
