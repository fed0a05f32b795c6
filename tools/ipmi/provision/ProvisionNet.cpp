// Over the network: ipmi-provision.cfg from the boot server through the PXE
// base code's TFTP, the machine files and reports through the firmware's
// HTTP protocol (UEFI 2.8 sections 28 and 29), IPv4 set up by DHCP.
#include "tools/ipmi/provision/ProvisionNet.h"

#include "tools/ipmi/TextBuffer.h"

namespace {

// ---- what gnu-efi does not define (UEFI 2.8) ----

EFI_GUID PxeGuid = EFI_PXE_BASE_CODE_PROTOCOL_GUID;
EFI_GUID HttpServiceBindingGuid = {
    0xbdc8e6af, 0xd9bc, 0x4379, {0xa7, 0x2a, 0xe0, 0xc4, 0xe7, 0x5d, 0xae, 0x1c}};
EFI_GUID HttpGuid = {0x7a59b29b, 0x910b, 0x4171, {0x82, 0x42, 0xa8, 0x5a, 0x0d, 0xf2, 0x5b, 0x5b}};
EFI_GUID Ip4Config2Guid = {
    0x5b446ed1, 0xe30b, 0x4faa, {0x87, 0x1a, 0x36, 0x54, 0xec, 0xa3, 0x60, 0x80}};
EFI_GUID DevicePathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;

// These structures, down to HTTP, are shared with the firmware's drivers: member order and types
// are a binary interface, so unused members have to stay as well.
struct SERVICE_BINDING {
  EFI_STATUS(EFIAPI *CreateChild)(SERVICE_BINDING *This, EFI_HANDLE *Child);
  EFI_STATUS(EFIAPI *DestroyChild)(SERVICE_BINDING *This, EFI_HANDLE Child);
};

enum IP4_CONFIG2_DATA_TYPE { Ip4Config2InterfaceInfo = 0, Ip4Config2Policy = 1 };
enum IP4_CONFIG2_POLICY : UINT32 { Ip4Config2Static = 0, Ip4Config2Dhcp = 1 };

struct IP4_CONFIG2_INTERFACE_INFO {
  CHAR16 Name[32];
  UINT8 IfType;
  UINT32 HwAddressSize;
  EFI_MAC_ADDRESS HwAddress;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  UINT32 RouteTableSize;
  VOID *RouteTable;
};

struct IP4_CONFIG2 {
  EFI_STATUS(EFIAPI *SetData)(IP4_CONFIG2 *This, UINT32 Type, UINTN Size, VOID *Data);
  EFI_STATUS(EFIAPI *GetData)(IP4_CONFIG2 *This, UINT32 Type, UINTN *Size, VOID *Data);
  VOID *RegisterDataNotify;
  VOID *UnregisterDataNotify;
};

enum HTTP_VERSION : UINT32 { HttpVersion10, HttpVersion11 };
// Only the two methods used, with their numbers from the UEFI list, hence the jump from 0 to 6.
enum HTTP_METHOD : UINT32 { HttpMethodGet = 0, HttpMethodPut = 6 };

struct HTTPV4_ACCESS_POINT {
  BOOLEAN UseDefaultAddress;
  EFI_IPv4_ADDRESS LocalAddress;
  EFI_IPv4_ADDRESS LocalSubnet;
  UINT16 LocalPort;
};

struct HTTP_CONFIG_DATA {
  HTTP_VERSION HttpVersion;
  UINT32 TimeOutMillisec;
  BOOLEAN LocalAddressIsIPv6;
  // UEFI has a union with the IPv6 node here; LocalAddressIsIPv6 FALSE selects this member.
  HTTPV4_ACCESS_POINT *IPv4Node;
};

struct HTTP_REQUEST_DATA {
  HTTP_METHOD Method;
  CHAR16 *Url;
};

struct HTTP_RESPONSE_DATA {
  UINT32 StatusCode;  // an index into the status list below, not the number
};

struct HTTP_HEADER {
  CHAR8 *FieldName;
  CHAR8 *FieldValue;
};

struct HTTP_MESSAGE {
  VOID *Data;  // HTTP_REQUEST_DATA or HTTP_RESPONSE_DATA
  UINTN HeaderCount;
  HTTP_HEADER *Headers;
  // For a response, the room at Body going in and the bytes received coming out.
  UINTN BodyLength;
  VOID *Body;
};

struct HTTP_TOKEN {
  EFI_EVENT Event;
  EFI_STATUS Status;
  HTTP_MESSAGE *Message;
};

struct HTTP {
  EFI_STATUS(EFIAPI *GetModeData)(HTTP *This, HTTP_CONFIG_DATA *Data);
  EFI_STATUS(EFIAPI *Configure)(HTTP *This, HTTP_CONFIG_DATA *Data);
  EFI_STATUS(EFIAPI *Request)(HTTP *This, HTTP_TOKEN *Token);
  EFI_STATUS(EFIAPI *Cancel)(HTTP *This, HTTP_TOKEN *Token);
  EFI_STATUS(EFIAPI *Response)(HTTP *This, HTTP_TOKEN *Token);
  EFI_STATUS(EFIAPI *Poll)(HTTP *This);
};

// EFI_HTTP_STATUS_CODE, in its order.
const UINT16 StatusNumbers[] = {0,   100, 101, 200, 201, 202, 203, 204, 205, 206, 300,
                                301, 302, 303, 304, 305, 307, 400, 401, 402, 403, 404,
                                405, 406, 407, 408, 409, 410, 411, 412, 413, 414, 415,
                                416, 417, 500, 501, 502, 503, 504, 505, 308, 429};

// ---- state ----

constexpr UINTN BodyMax = 1024 * 1024;  // a settings file is far smaller
// Both the driver's timeout and the limit of each Wait, so the request and each part of its
// response may take this long.
constexpr UINT32 ExchangeMs = 15000;

// The network place of a run. NetRead and NetWrite ignore the TOOL_FILES handed to them and work
// on the one static Net, which starts zeroed: no child open, nothing cached. Cached is a pool
// block owned here and freed by Forget.
struct NET {
  TOOL_FILES Files;  // first
  SERVICE_BINDING *Binding;
  EFI_HANDLE Child;
  HTTP *Http;
  CHAR8 Host[80];
  // The last GET, kept: a file is asked for several times in a run.
  CHAR16 CachedUrl[ProvisionPathMax];
  // The HTTP answer as an EFI status, errors included: a 404 is kept too, so asking again costs no
  // exchange.
  EFI_STATUS CachedStatus;
  UINT8 *Cached;
  UINTN CachedSize;
};

NET Net;

// Runs as the event's notification while Wait loops, hence volatile: the loop has to read the flag
// afresh each time.
VOID EFIAPI Signal(EFI_EVENT, VOID *Context) { *(volatile BOOLEAN *)Context = TRUE; }

// Waits for a token's event, driving the HTTP driver, within ExchangeMs.
EFI_STATUS Wait(volatile BOOLEAN *Done) {
  // Each pass stalls 1000 microseconds, so the limit is 15 seconds plus the time Poll takes. A
  // timeout leaves the token with the driver, and ExchangeOnce has to cancel it.
  for (UINT32 Ms = 0; !*Done; Ms++) {
    if (Ms == ExchangeMs) return EFI_TIMEOUT;
    Net.Http->Poll(Net.Http);
    BS->Stall(1000);
  }
  return EFI_SUCCESS;
}

// One of HTTP's token calls (Request, Response) for Message, waited for.
EFI_STATUS Call(EFI_STATUS(EFIAPI *Function)(HTTP *, HTTP_TOKEN *), HTTP_TOKEN *Token,
                HTTP_MESSAGE *Message, volatile BOOLEAN *Done) {
  Token->Message = Message;
  // Status and flag are reset before Function runs, as the driver may complete the token before
  // the call returns.
  Token->Status = EFI_SUCCESS;
  *Done = FALSE;
  EFI_STATUS Status = Function(Net.Http, Token);
  if (!EFI_ERROR(Status)) Status = Wait(Done);
  return EFI_ERROR(Status) ? Status : Token->Status;
}

// The HTTP driver allocates a response's header array and strings and leaves them to the caller to
// free. Clearing the fields makes a second call harmless.
VOID FreeHeaders(HTTP_MESSAGE *Message) {
  for (UINTN I = 0; Message->Headers != nullptr && I < Message->HeaderCount; I++) {
    if (Message->Headers[I].FieldName != nullptr) FreePool(Message->Headers[I].FieldName);
    if (Message->Headers[I].FieldValue != nullptr) FreePool(Message->Headers[I].FieldValue);
  }
  if (Message->Headers != nullptr) FreePool(Message->Headers);
  Message->Headers = nullptr;
  Message->HeaderCount = 0;
}

// HTTP header names ignore case, so "content-length" matches. Both strings must end together: a
// mere prefix is no match.
BOOLEAN SameName(const CHAR8 *A, const char *B) {
  for (; *A != 0 && *B != 0; A++, B++) {
    char X = *A >= 'A' && *A <= 'Z' ? (char)(*A + 32) : (char)*A;
    char Y = *B >= 'A' && *B <= 'Z' ? (char)(*B + 32) : *B;
    if (X != Y) return FALSE;
  }
  return *A == 0 && *B == 0;
}

EFI_STATUS OpenChild() {
  // An open child is reused by the requests that follow, until CloseChild.
  if (Net.Http != nullptr) return EFI_SUCCESS;
  EFI_STATUS Status = Net.Binding->CreateChild(Net.Binding, &Net.Child);
  VOID *Interface = nullptr;
  if (!EFI_ERROR(Status)) Status = BS->HandleProtocol(Net.Child, &HttpGuid, &Interface);
  if (EFI_ERROR(Status)) return Status;
  Net.Http = (HTTP *)Interface;
  HTTPV4_ACCESS_POINT Local = {};
  // The driver takes the address the NIC already has, which is why AwaitAddress comes before the
  // first request.
  Local.UseDefaultAddress = TRUE;
  HTTP_CONFIG_DATA Config = {HttpVersion11, ExchangeMs, FALSE, &Local};
  return Net.Http->Configure(Net.Http, &Config);
}

VOID CloseChild() {
  // Tests Child, not Http: OpenChild may have got a child whose HTTP interface could not be
  // opened.
  if (Net.Child != nullptr) Net.Binding->DestroyChild(Net.Binding, Net.Child);
  Net.Child = nullptr;
  Net.Http = nullptr;
}

// One request and its whole response. *Code is the HTTP status number;
// the body goes to Body (up to *Size bytes, *Size then what came), or is
// read and dropped where Body is nullptr.
EFI_STATUS ExchangeOnce(HTTP_METHOD Method, const CHAR16 *Url, const VOID *Sent, UINTN SentSize,
                        UINT16 *Code, UINT8 *Body, UINTN *Size) {
  EFI_STATUS Status = OpenChild();
  if (EFI_ERROR(Status)) return Status;
  char Length[24];
  TEXT_BUFFER L = TextStart(Length, sizeof(Length));
  TextNumber(&L, (UINT32)SentSize, 10, 1, '0');
  HTTP_HEADER Headers[3] = {{(CHAR8 *)"Host", Net.Host},
                            {(CHAR8 *)"Content-Length", (CHAR8 *)Length},
                            {(CHAR8 *)"Content-Type", (CHAR8 *)"application/octet-stream"}};
  HTTP_REQUEST_DATA Request = {Method, const_cast<CHAR16 *>(Url)};
  // A GET sends only the Host header; the two Content headers go with a PUT.
  HTTP_MESSAGE Message = {&Request, Method == HttpMethodPut ? 3u : 1u, Headers, SentSize,
                          const_cast<VOID *>(Sent)};
  volatile BOOLEAN Done = FALSE;
  HTTP_TOKEN Token = {nullptr, EFI_SUCCESS, &Message};
  Status = BS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Signal, (VOID *)&Done, &Token.Event);
  if (EFI_ERROR(Status)) return Status;
  Status = Call(Net.Http->Request, &Token, &Message, &Done);
  if (EFI_ERROR(Status)) {
    // Token, Message and Done live on this stack, so the driver must let go of them before the
    // return.
    Net.Http->Cancel(Net.Http, &Token);
    BS->CloseEvent(Token.Event);
    return Status;
  }

  // The status line and headers first, as HTTP boot asks for them: a
  // buffer for a body that does not come would wait for it.
  UINT8 Scratch[2048];
  HTTP_RESPONSE_DATA Response = {0};
  HTTP_MESSAGE Answer = {&Response, 0, nullptr, 0, nullptr};
  Status = Call(Net.Http->Response, &Token, &Answer, &Done);
  UINTN Expected = 0, Got = 0;
  for (UINTN I = 0; !EFI_ERROR(Status) && I < Answer.HeaderCount; I++) {
    if (!SameName(Answer.Headers[I].FieldName, "Content-Length")) continue;
    // Reads "1234" as 1, 12, 123, 1234. Without the header Expected stays 0 and the loop below
    // reads nothing.
    for (const CHAR8 *D = Answer.Headers[I].FieldValue; *D >= '0' && *D <= '9'; D++) {
      Expected = Expected * 10 + (UINTN)(*D - '0');
    }
  }
  FreeHeaders(&Answer);
  *Code = Response.StatusCode < sizeof(StatusNumbers) / sizeof(StatusNumbers[0])
              ? StatusNumbers[Response.StatusCode]
              : 0;
  // The rest of the body, so that the connection stays in step.
  while (!EFI_ERROR(Status) && Got < Expected) {
    HTTP_MESSAGE More = {nullptr, 0, nullptr, 0, nullptr};
    // Once Body is full the rest goes to Scratch: with *Size 1000 and 2500 bytes expected, Body
    // takes 1000, Scratch the other 1500, and Got still reaches 2500.
    if (Body != nullptr && Got < *Size) {
      More.Body = Body + Got;
      More.BodyLength = *Size - Got;
    } else {
      More.Body = Scratch;
      More.BodyLength = sizeof(Scratch);
    }
    if (More.BodyLength > Expected - Got) More.BodyLength = Expected - Got;
    Status = Call(Net.Http->Response, &Token, &More, &Done);
    // An empty part without an error would keep the loop going for ever, so it counts as an early
    // end of the body.
    if (!EFI_ERROR(Status) && More.BodyLength == 0) Status = EFI_END_OF_FILE;
    Got += EFI_ERROR(Status) ? 0 : More.BodyLength;
  }
  if (EFI_ERROR(Status)) Net.Http->Cancel(Net.Http, &Token);
  BS->CloseEvent(Token.Event);
  if (Body != nullptr) {
    // Got includes the dropped bytes, so it tells a body that was too long; this has to be tested
    // before *Size is overwritten.
    if (!EFI_ERROR(Status) && Got > *Size) Status = EFI_BUFFER_TOO_SMALL;
    *Size = Got;
  }
  return Status;
}

// A request whose connection failed is tried once more on a new one (the
// server may have closed an idle connection).
EFI_STATUS Exchange(HTTP_METHOD Method, const CHAR16 *Url, const VOID *Sent, UINTN SentSize,
                    UINT16 *Code, UINT8 *Body, UINTN *Size) {
  // ExchangeOnce replaces *Size with what came, so the room is kept for the second try: 1048576
  // may have become 500 when the connection broke.
  UINTN Room = Size != nullptr ? *Size : 0;
  EFI_STATUS Status = ExchangeOnce(Method, Url, Sent, SentSize, Code, Body, Size);
  // EFI_BUFFER_TOO_SMALL comes from a complete answer and would only come again. A PUT may be sent
  // twice this way, with the same data to the same URL.
  if (EFI_ERROR(Status) && Status != EFI_BUFFER_TOO_SMALL) {
    CloseChild();
    if (Size != nullptr) *Size = Room;
    Status = ExchangeOnce(Method, Url, Sent, SentSize, Code, Body, Size);
  }
  return Status;
}

// Only 404 and 410 say that the file is absent. Redirects are not followed: a 301 ends as
// EFI_DEVICE_ERROR, and so does 0, a status outside StatusNumbers.
EFI_STATUS FromCode(UINT16 Code) {
  if (Code >= 200 && Code < 300) return EFI_SUCCESS;
  if (Code == 404 || Code == 410) return EFI_NOT_FOUND;
  if (Code == 401 || Code == 403 || Code == 405) return EFI_ACCESS_DENIED;
  return EFI_DEVICE_ERROR;
}

// The empty CachedUrl is what marks the cache as unused; CachedStatus can keep its old value, as
// NetRead sets it again with the next URL.
VOID Forget() {
  if (Net.Cached != nullptr) FreePool(Net.Cached);
  Net.Cached = nullptr;
  Net.CachedSize = 0;
  Net.CachedUrl[0] = 0;
}

// Serves a call for the size and one for the data from a single GET: for a 300-byte file, a call
// without a buffer returns EFI_BUFFER_TOO_SMALL with *Size 300, and the next copies from the
// cache.
EFI_STATUS NetRead(TOOL_FILES *, const CHAR16 *Url, VOID *Buffer, UINTN *Size) {
  if (StrCmp(Url, Net.CachedUrl) != 0) {
    Forget();
    UINT8 *Body = (UINT8 *)AllocatePool(BodyMax);
    if (Body == nullptr) return EFI_OUT_OF_RESOURCES;
    UINTN Got = BodyMax;
    UINT16 Code = 0;
    EFI_STATUS Status = Exchange(HttpMethodGet, Url, nullptr, 0, &Code, Body, &Got);
    // A failed exchange caches nothing, so the next read asks the server again.
    if (EFI_ERROR(Status)) {
      FreePool(Body);
      return Status;
    }
    // The last element is never written and stays 0 from static storage, so a URL cut here is
    // still terminated.
    StrnCpy(Net.CachedUrl, Url, ProvisionPathMax - 1);
    Net.CachedStatus = FromCode(Code);
    Net.Cached = Body;
    Net.CachedSize = Got;
  }
  if (EFI_ERROR(Net.CachedStatus)) return Net.CachedStatus;
  if (Net.CachedSize == 0) {
    *Size = 0;
    return EFI_SUCCESS;
  }
  if (Buffer == nullptr || *Size < Net.CachedSize) {
    *Size = Net.CachedSize;
    return EFI_BUFFER_TOO_SMALL;
  }
  CopyMem(Buffer, Net.Cached, Net.CachedSize);
  *Size = Net.CachedSize;
  return EFI_SUCCESS;
}

EFI_STATUS NetWrite(TOOL_FILES *, const CHAR16 *Url, const VOID *Data, UINTN Size) {
  // Dropped before the PUT, whatever becomes of it, so that a later read does not return the old
  // content.
  if (StrCmp(Url, Net.CachedUrl) == 0) Forget();
  UINT16 Code = 0;
  EFI_STATUS Status = Exchange(HttpMethodPut, Url, Data, Size, &Code, nullptr, nullptr);
  return EFI_ERROR(Status) ? Status : FromCode(Code);
}

// ---- the IPv4 address, from DHCP ----

EFI_STATUS AwaitAddress(EFI_HANDLE Nic) {
  VOID *Interface = nullptr;
  EFI_STATUS Status = BS->HandleProtocol(Nic, &Ip4Config2Guid, &Interface);
  if (EFI_ERROR(Status)) return Status;
  IP4_CONFIG2 *Config = (IP4_CONFIG2 *)Interface;
  // Keeps this value where GetData fails, and DHCP is then set below.
  UINT32 Policy = Ip4Config2Static;
  UINTN Size = sizeof(Policy);
  Config->GetData(Config, Ip4Config2Policy, &Size, &Policy);
  if (Policy != Ip4Config2Dhcp) {
    Policy = Ip4Config2Dhcp;
    Status = Config->SetData(Config, Ip4Config2Policy, sizeof(Policy), &Policy);
    if (EFI_ERROR(Status)) return Status;
  }
  // 300 passes of 100 ms each: about 30 seconds for a lease.
  for (UINTN Tenths = 0; Tenths < 300; Tenths++) {
    // A call without a buffer only gives the size, which may exceed the structure when routes come
    // with it. It is asked anew in each pass, as it can change.
    UINTN InfoSize = 0;
    Config->GetData(Config, Ip4Config2InterfaceInfo, &InfoSize, nullptr);
    if (InfoSize >= sizeof(IP4_CONFIG2_INTERFACE_INFO)) {
      IP4_CONFIG2_INTERFACE_INFO *Info = (IP4_CONFIG2_INTERFACE_INFO *)AllocatePool(InfoSize);
      if (Info == nullptr) return EFI_OUT_OF_RESOURCES;
      BOOLEAN Ready = !EFI_ERROR(Config->GetData(Config, Ip4Config2InterfaceInfo, &InfoSize, Info)) &&
                      *(UINT32 *)Info->StationAddress.Addr != 0;
      FreePool(Info);
      if (Ready) return EFI_SUCCESS;
    }
    BS->Stall(100000);
  }
  return EFI_TIMEOUT;
}

// "http://HOST[:PORT]/..." -> HOST[:PORT], for the Host header.
VOID HostOf(const CHAR16 *Url) {
  UINTN At = 7, Length = 0;
  for (; Url[At] != 0 && Url[At] != '/' && Length + 1 < sizeof(Net.Host); At++) {
    Net.Host[Length++] = (CHAR8)Url[At];
  }
  Net.Host[Length] = 0;
}

}  // namespace

// Goes from the PXE lease to a usable place: settings over TFTP, the HTTP service of the NIC, its
// address, then Net and Place. Each failure fills Why and returns before Place is set. Place->Root
// points into Settings, not at a copy, so Settings must outlive Place with its Url unchanged.
EFI_STATUS ProvisionNetPlace(IPMI_TOOL *Tool, EFI_HANDLE Device, PROVISION_SETTINGS *Settings,
                             PROVISION_PLACE *Place, CHAR16 *Why, UINTN WhySize) {
  VOID *Interface = nullptr;
  if (Device == nullptr || EFI_ERROR(BS->HandleProtocol(Device, &PxeGuid, &Interface))) {
    UnicodeSPrint(Why, WhySize, EFI_TEXT("the boot device holds no file system and no network"));
    return EFI_UNSUPPORTED;
  }
  EFI_PXE_BASE_CODE_PROTOCOL *Pxe = (EFI_PXE_BASE_CODE_PROTOCOL *)Interface;
  EFI_PXE_BASE_CODE_MODE *Mode = Pxe->Mode;
  if (Mode == nullptr || !Mode->DhcpAckReceived) {
    UnicodeSPrint(Why, WhySize, EFI_TEXT("booted from the network without a DHCP lease"));
    return EFI_NOT_READY;
  }
  // ipmi-provision.cfg beside this program on the boot server.
  EFI_IP_ADDRESS Server = {};
  CopyMem(Server.Addr, Mode->DhcpAck.Dhcpv4.BootpSiAddr, 4);
  char Name[160];
  TEXT_BUFFER N = TextStart(Name, sizeof(Name));
  const UINT8 *Boot = Mode->DhcpAck.Dhcpv4.BootpBootFile;
  UINTN Slash = 0;
  // "fleet/ipmi.efi" gives Slash 6 and the name "fleet/ipmi-provision.cfg"; a bare "ipmi.efi"
  // gives 0 and the file name alone. The field is 128 bytes and may lack a terminator, hence both
  // tests. With the 18 characters added, the longest name still fits Name.
  for (UINTN I = 0; I < 128 && Boot[I] != 0; I++) {
    if (Boot[I] == '/') Slash = I + 1;
  }
  for (UINTN I = 0; I < Slash; I++) TextChar(&N, (char)Boot[I]);
  TextAdd(&N, "ipmi-provision.cfg");
  ToolPrint(Tool, EFI_TEXT("ipmi provision: reading %a from the boot server %d.%d.%d.%d (TFTP)\n"),
            Name, Server.v4.Addr[0], Server.v4.Addr[1], Server.v4.Addr[2], Server.v4.Addr[3]);
  static char Text[8192];
  // The buffer's room going in, the file's length coming out; a file larger than Text fails the
  // read and ends the function below.
  UINT64 Size = sizeof(Text);
  EFI_STATUS Status = Pxe->Mtftp(Pxe, EFI_PXE_BASE_CODE_TFTP_READ_FILE, Text, FALSE, &Size,
                                 nullptr, &Server, (UINT8 *)Name, nullptr, FALSE);
  if (EFI_ERROR(Status)) {
    CHAR16 Status16[ToolStatusTextSize];
    UnicodeSPrint(Why, WhySize, EFI_TEXT("no %a on the boot server: %s"), Name,
                  ToolStatusName(Status, Status16));
    return Status;
  }
  CHAR16 Detail[ProvisionReasonMax];
  Status = ProvisionParseSettings(Text, (UINTN)Size, Settings, Detail, sizeof(Detail));
  if (EFI_ERROR(Status)) {
    UnicodeSPrint(Why, WhySize, EFI_TEXT("%a %s"), Name, Detail);
    return Status;
  }
  if (Settings->Url[0] == 0) {
    UnicodeSPrint(Why, WhySize, EFI_TEXT("%a names no Url of the web server"), Name);
    return EFI_NOT_FOUND;
  }
  // The NIC the PXE base code runs on carries the HTTP service and the IPv4
  // configuration.
  EFI_DEVICE_PATH *Path = nullptr;
  EFI_HANDLE Nic = nullptr;
  if (!EFI_ERROR(BS->HandleProtocol(Device, &DevicePathGuid, (VOID **)&Path))) {
    // Finds the handle nearest to the boot device on its device path that has the HTTP service.
    // Nic stays nullptr where there is none, which the next test catches.
    BS->LocateDevicePath(&HttpServiceBindingGuid, &Path, &Nic);
  }
  if (Nic == nullptr || EFI_ERROR(BS->HandleProtocol(Nic, &HttpServiceBindingGuid, &Interface))) {
    UnicodeSPrint(Why, WhySize, EFI_TEXT("the firmware offers no HTTP on the boot NIC"));
    return EFI_UNSUPPORTED;
  }
  Net.Binding = (SERVICE_BINDING *)Interface;
  Status = AwaitAddress(Nic);
  if (EFI_ERROR(Status)) {
    CHAR16 Status16[ToolStatusTextSize];
    UnicodeSPrint(Why, WhySize, EFI_TEXT("no IPv4 address from DHCP for HTTP: %s"),
                  ToolStatusName(Status, Status16));
    return Status;
  }
  HostOf(Settings->Url);
  Net.Files = {NetWrite, NetRead};
  *Place = {&Net.Files, Settings->Url, '/'};
  ToolPrint(Tool, EFI_TEXT("ipmi provision: the web server is %s\n"), Settings->Url);
  return EFI_SUCCESS;
}
