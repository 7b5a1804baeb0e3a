#pragma once
// The enumerations of the security facade and its back-ends. TSSLDgst lives
// in the platform layer (the Signature template below us uses it too).

#include "platform/enum_names.h"
#include "platform/ssl_digest.h"

namespace orvo {

// Presets of the configuration: a certificate, an HTTPS and an XML-signature
// back-end chosen together.
ORVO_ENUM(TSSLLib, libNone, libOpenSSL, libCapicom, libCapicomVardoSoap, libWinCrypt, libCustom)

// Certificate and hash back-end.
ORVO_ENUM(TSSLCryptLib, cryNone, cryOpenSSL, cryCapicom, cryWinCrypt)

// HTTPS back-end.
ORVO_ENUM(TSSLHttpLib, httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy)

// XML-signature and schema back-end.
ORVO_ENUM(TSSLXmlSignLib, xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2)

// Output form of a hash.
ORVO_ENUM(TSSLHashOutput, outHexa, outBase64, outBinary)

// Certificate store location.
ORVO_ENUM(TSSLStoreLocation, slMemory, slLocalMachine, slCurrentUser, slActiveDirectory,
          slSmartCard)

// Where the certificate's key lives: A1 in software, A3 in a token or smart card.
ORVO_ENUM(TSSLTipoCertificado, tpcDesconhecido, tpcA1, tpcA3)

// TLS protocol choice.
ORVO_ENUM(TSSLType, LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3,
          LT_SSHv2)

} // namespace orvo
