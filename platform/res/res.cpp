// The registry of compiled resource modules and the lookups over it.
// Modules are constant data; the registry only keeps pointers to them.
#include "res/res.h"

#include <map>
#include <mutex>

namespace {

// Registrations come from static initialisers of other files, so the
// registry is built on first use rather than as a global of this one.
// Thread-safe: every access holds the mutex.
class Registry {
public:
    static Registry &Instance()
    {
        static Registry registry;
        return registry;
    }

    void Register(HMODULE hmod, const RESMODULE *module)
    {
        std::lock_guard lock(mutex_);
        if (module)
            modules_[hmod] = module;
        else
            modules_.erase(hmod);
    }

    const RESMODULE *Find(HMODULE hmod) const
    {
        std::lock_guard lock(mutex_);
        auto it = modules_.find(hmod);
        return it == modules_.end() ? nullptr : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<HMODULE, const RESMODULE *> modules_;
};

template <typename T>
const T *FindById(const T *items, ULONG count, ULONG id)
{
    for (ULONG i = 0; i < count; ++i)
        if (items[i].id == id)
            return &items[i];
    return nullptr;
}

} // namespace

void ResRegisterModule(HMODULE hmod, const RESMODULE *pModule)
{
    Registry::Instance().Register(hmod, pModule);
}

const RESMENU *ResQueryMenu(HMODULE hmod, ULONG id)
{
    const RESMODULE *m = Registry::Instance().Find(hmod);
    if (!m)
        return nullptr;
    for (ULONG i = 0; i < m->cMenus; ++i)
        if (m->apMenus[i]->id == id)
            return m->apMenus[i];
    return nullptr;
}

const RESACCELTABLE *ResQueryAccelTable(HMODULE hmod, ULONG id)
{
    const RESMODULE *m = Registry::Instance().Find(hmod);
    return m ? FindById(m->aAccelTables, m->cAccelTables, id) : nullptr;
}

const RESDLGTEMPLATE *ResQueryDialog(HMODULE hmod, ULONG id)
{
    const RESMODULE *m = Registry::Instance().Find(hmod);
    return m ? FindById(m->aDialogs, m->cDialogs, id) : nullptr;
}

const RESHELPTABLE *ResQueryHelpTable(HMODULE hmod, ULONG id)
{
    const RESMODULE *m = Registry::Instance().Find(hmod);
    return m ? FindById(m->aHelpTables, m->cHelpTables, id) : nullptr;
}

const RESHELPSUBTABLE *ResQueryHelpSubtable(HMODULE hmod, ULONG id)
{
    const RESMODULE *m = Registry::Instance().Find(hmod);
    return m ? FindById(m->aHelpSubtables, m->cHelpSubtables, id) : nullptr;
}

const char *ResQueryString(HMODULE hmod, ULONG id)
{
    const RESMODULE *m = Registry::Instance().Find(hmod);
    const RESSTRING *s = m ? FindById(m->aStrings, m->cStrings, id) : nullptr;
    return s ? s->psz : nullptr;
}

const RESBINARY *ResQueryBinary(HMODULE hmod, ULONG type, ULONG id)
{
    const RESMODULE *m = Registry::Instance().Find(hmod);
    if (!m)
        return nullptr;
    for (ULONG i = 0; i < m->cBinaries; ++i)
        if (m->aBinaries[i].type == type && m->aBinaries[i].id == id)
            return &m->aBinaries[i];
    return nullptr;
}
