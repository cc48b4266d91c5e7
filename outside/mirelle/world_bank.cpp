// The strongbox of the logged-in account: creation, its own login and
// password. Its passwords arrive by address and are never logged.
#include "outside/mirelle/world.h"

#include "outside/mirelle/include/mirelle.h"

#include <cstring>

namespace mirelle {

namespace {

// The strongbox passwords the lobby sends are at most 20 characters; the
// stand-in reads no further than the platform's 64-byte field.
std::string PasswordText(const char* text)
{
    // Null and "" both come out as an empty text, so a caller that must tell them apart tests the
    // pointer itself first.
    return text ? std::string(text, strnlen(text, 64)) : std::string();
}

}  // namespace

// Creating a strongbox does not log in to it: the owner still has to call LoginBankLocked before
// beans can be moved.
uint32_t World::AddBankLocked(const char* password)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!password || !password[0])
        return MRL_E_BAD_ARGUMENT;
    if (m_account->hasBank)
        return MRL_E_BANK_EXISTS;
    m_account->hasBank = true;
    m_account->bankPassword = PasswordText(password);
    m_account->bankBeans = 0;
    return 0;
}

uint32_t World::LoginBankLocked(const char* password)
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!m_account->hasBank)
        return MRL_E_BANK_MISSING;
    // The null test comes first because PasswordText turns null into an empty text, which would
    // match an empty password stored by SetBankLocked. A refused attempt leaves an earlier login
    // standing.
    if (!password || m_account->bankPassword != PasswordText(password))
        return MRL_E_BANK_PASSWORD_WRONG;
    m_bankLoggedIn = true;
    return 0;
}

uint32_t World::LogoutBankLocked()
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    m_bankLoggedIn = false;
    return 0;
}

uint32_t World::SetBankPasswordLocked(const char* oldPassword, const char* newPassword)
{
    // A zero answer also guarantees that m_account is set, which the lines below rely on.
    if (uint32_t r = NeedBankLoginLocked())
        return r;
    if (!oldPassword || m_account->bankPassword != PasswordText(oldPassword))
        return MRL_E_BANK_PASSWORD_WRONG;
    if (!newPassword || !newPassword[0])
        return MRL_E_BAD_ARGUMENT;
    // The strongbox login stays valid after the change; the new password counts from the next
    // login.
    m_account->bankPassword = PasswordText(newPassword);
    return 0;
}

uint32_t World::TestBankLocked(uint32_t* exists) const
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (exists)
        *exists = m_account->hasBank ? 1 : 0;
    return 0;
}

// The order decides which error the caller sees: no account first, then no strongbox, then no
// strongbox login.
uint32_t World::NeedBankLoginLocked() const
{
    if (!m_loggedIn || !m_account)
        return MRL_E_NETWORK;
    if (!m_account->hasBank)
        return MRL_E_BANK_MISSING;
    return m_bankLoggedIn ? 0u : uint32_t{MRL_E_BANK_NOT_LOGGED_IN};
}

int64_t World::BankBeansLocked() const
{
    // No strongbox login is asked for here, so a caller that must require one checks
    // NeedBankLoginLocked itself.
    return m_account ? m_account->bankBeans : 0;
}

uint32_t World::SetBankLocked(const char* name, bool exists, const char* password, int64_t beans)
{
    if (!m_loaded)
        ReloadLocked();
    WorldAccount* a = FindAccount(2, name);
    if (!a)
        return MRL_E_USER_NOT_FOUND;
    a->hasBank = exists;
    a->bankPassword = exists ? PasswordText(password) : std::string();
    a->bankBeans = exists ? beans : 0;
    // m_bankLoggedIn speaks only of m_account, so removing another account's strongbox must not
    // clear it.
    if (!exists && a == m_account)
        m_bankLoggedIn = false;
    return 0;
}

}  // namespace mirelle
