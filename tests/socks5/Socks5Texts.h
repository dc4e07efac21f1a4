// The text shown for each way a SOCKS5 negotiation fails, written out: the tests compare the
// message boxes against these, never against the code that makes them.
#pragma once

#include <string>

#include "core/Socks5.h"

namespace pexadu::socks5texts {

struct ErrorText {
    Socks5Error error;
    const char* text;
};

inline constexpr ErrorText kErrorTexts[] = {
    {Socks5Error::MethodRefused, "请求代理失败！"},
    {Socks5Error::AuthRefused, "代理服务器用户验证失败！"},
    {Socks5Error::ConnectRefused, "通过代理连接主站失败！"},
    {Socks5Error::ProxyUnreachable, "连接代理服务器失败！"},
    {Socks5Error::ProxyTimedOut, "代理服务器没有应答！"},
    {Socks5Error::ServerNotIPv4, "主站地址不是IPv4地址，无法通过代理连接！"},
    {Socks5Error::CredentialsTooLong, "代理服务器用户名或密码过长！"},
    {Socks5Error::NoUserForAuth, "代理服务器要求用户验证，请设置用户名！"},
};

// The text of the table for an error; "" for one the table does not hold.
inline std::string Text(Socks5Error error)
{
    for (const ErrorText& e : kErrorTexts)
        if (e.error == error) return e.text;
    return {};
}

}  // namespace pexadu::socks5texts
