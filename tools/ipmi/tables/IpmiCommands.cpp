// The names and LAN parameters IpmiCommands.h declares. Texts are ipmitool's.
#include "tools/ipmi/tables/IpmiCommands.h"

const char *IpmiNameOf(const IPMI_NAME *Names, UINTN Count, UINT8 Value, const char *Otherwise) {
  for (UINTN Index = 0; Index < Count; Index++) {
    if (Names[Index].Value == Value) return Names[Index].Name;
  }
  return Otherwise;
}

const IPMI_NAME IpmiLanParamCodes[4] = {
    {0x80, "parameter not supported"},
    {0x81, "set in progress by another client"},
    {0x82, "parameter is read-only"},
    {0x83, "parameter is write-only"},
};

const IPMI_NAME IpmiMediumNames[12] = {
    {0x01, "IPMB (I2C)"},      {0x02, "ICMB v1.0"},       {0x03, "ICMB v0.9"},
    {0x04, "802.3 LAN"},       {0x05, "Serial/Modem"},    {0x06, "Other LAN"},
    {0x07, "PCI SMBus"},       {0x08, "SMBus v1.0/v1.1"}, {0x09, "SMBus v2.0"},
    {0x0A, "USB 1.x"},         {0x0B, "USB 2.x"},         {0x0C, "System Interface"},
};

const IPMI_NAME IpmiProtocolNames[12] = {
    {0x01, "IPMB-1.0"}, {0x02, "ICMB-1.0"}, {0x04, "IPMI-SMBus"}, {0x05, "KCS"},
    {0x06, "SMIC"},     {0x07, "BT-10"},    {0x08, "BT-15"},      {0x09, "TMode"},
    {0x1C, "OEM 1"},    {0x1D, "OEM 2"},    {0x1E, "OEM 3"},      {0x1F, "OEM 4"},
};

const IPMI_NAME IpmiPrivilegeNames[6] = {
    {IpmiPrivilegeCallback, "CALLBACK"}, {IpmiPrivilegeUser, "USER"},
    {IpmiPrivilegeOperator, "OPERATOR"}, {IpmiPrivilegeAdministrator, "ADMINISTRATOR"},
    {IpmiPrivilegeOem, "OEM"},           {IpmiPrivilegeNoAccess, "NO ACCESS"},
};

// ipmitool's order and labels; the cipher suite count has no line of its
// own (it says how many suites the next one lists).
const IPMI_LAN_PARAMETER IpmiLanParameters[] = {
    {IpmiParamSetInProgress, 1, IpmiLanKindSetInProgress, "Set in Progress"},
    {IpmiLanAuthSupport, 1, IpmiLanKindAuthSupport, "Auth Type Support"},
    {IpmiLanAuthEnables, IpmiAuthLevels, IpmiLanKindAuthEnables, "Auth Type Enable"},
    {IpmiLanIpSource, 1, IpmiLanKindIpSource, "IP Address Source"},
    {IpmiLanIpAddress, 4, IpmiLanKindIp, "IP Address"},
    {IpmiLanSubnetMask, 4, IpmiLanKindIp, "Subnet Mask"},
    {IpmiLanMacAddress, 6, IpmiLanKindMac, "MAC Address"},
    {IpmiLanCommunity, IpmiCommunitySize, IpmiLanKindText, "SNMP Community String"},
    {IpmiLanIpHeader, 3, IpmiLanKindIpHeader, "IP Header"},
    {IpmiLanArpControl, 1, IpmiLanKindArpControl, "BMC ARP Control"},
    {IpmiLanArpInterval, 1, IpmiLanKindArpInterval, "Gratituous ARP Intrvl"},
    {IpmiLanGatewayIp, 4, IpmiLanKindIp, "Default Gateway IP"},
    {IpmiLanGatewayMac, 6, IpmiLanKindMac, "Default Gateway MAC"},
    {IpmiLanBackupGatewayIp, 4, IpmiLanKindIp, "Backup Gateway IP"},
    {IpmiLanBackupGatewayMac, 6, IpmiLanKindMac, "Backup Gateway MAC"},
    {IpmiLanVlanId, 2, IpmiLanKindVlanId, "802.1q VLAN ID"},
    {IpmiLanVlanPriority, 1, IpmiLanKindVlanPriority, "802.1q VLAN Priority"},
    {IpmiLanCipherCount, 1, IpmiLanKindCipherCount, nullptr},
    {IpmiLanCipherSuites, 1 + IpmiCipherSuiteMax, IpmiLanKindCipherSuites, "RMCP+ Cipher Suites"},
    {IpmiLanCipherPrivileges, 1 + IpmiCipherSuiteMax / 2, IpmiLanKindCipherPrivileges,
     "Cipher Suite Priv Max"},
    {IpmiLanBadPassword, 6, IpmiLanKindBadPassword, "Bad Password Threshold"},
};
const UINTN IpmiLanParameterCount = sizeof(IpmiLanParameters) / sizeof(IpmiLanParameters[0]);

const IPMI_LAN_PARAMETER *IpmiLanParameter(UINT8 Number) {
  for (const IPMI_LAN_PARAMETER &Parameter : IpmiLanParameters) {
    if (Parameter.Number == Number) return &Parameter;
  }
  return nullptr;
}
