#include "security/signer/schema_cache.h"

#include "security/signer/libxml_errors.h"
#include "serialization/dom/libxml_support.h"

#include <libxml/globals.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace orvo {

namespace {

// The folder the schema being compiled on this thread may read from.
thread_local const fs::path *t_schemaFolder = nullptr;

bool SameIgnoringCase(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool Inside(const fs::path &folder, const fs::path &path) {
    fs::path relative = path.lexically_relative(folder);
    if (relative.empty())
        return false;
    return *relative.begin() != "..";
}

// A path inside `folder` for a reference to a schema file: a local path or a
// file: URI, never another scheme; each name matched exactly or, failing
// that, without regard to letter case.
std::optional<fs::path> ResolveInside(const fs::path &folder, std::string reference) {
    if (reference.rfind("file://", 0) == 0) {
        reference.erase(0, 7);
        if (reference.rfind("localhost/", 0) == 0)
            reference.erase(0, 9);
    }
    auto colon = reference.find(':');
    auto slash = reference.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
        return std::nullopt; // a URI of another scheme (http:, ftp:...)

    fs::path path(reference);
    if (path.is_relative())
        path = folder / path;
    path = path.lexically_normal();
    if (!Inside(folder, path))
        return std::nullopt;

    std::error_code ec;
    fs::path current = folder;
    for (const fs::path &part : path.lexically_relative(folder)) {
        fs::path exact = current / part;
        if (fs::exists(exact, ec)) {
            current = exact;
            continue;
        }
        bool found = false;
        for (fs::directory_iterator it(current, ec), end; !ec && it != end; it.increment(ec)) {
            if (SameIgnoringCase(it->path().filename().string(), part.string())) {
                current = it->path();
                found = true;
                break;
            }
        }
        if (!found)
            return std::nullopt;
    }
    fs::path real = fs::canonical(current, ec);
    if (ec || !Inside(folder, real) || !fs::is_regular_file(real, ec))
        return std::nullopt;
    return real;
}

// Opens the files of a schema while it compiles on this thread: only inside
// its folder, tolerating letter case; anything else is refused and libxml2
// reports the file as not loaded.
xmlParserInputBufferPtr ConfinedOpen(const char *uri, xmlCharEncoding encoding) {
    if (t_schemaFolder == nullptr || uri == nullptr)
        return nullptr;
    std::optional<fs::path> path = ResolveInside(*t_schemaFolder, uri);
    if (!path) {
        // libxml2 hands over escaped URIs ("%20" for a blank).
        libxml::CharPtr unescaped(
            reinterpret_cast<xmlChar *>(xmlURIUnescapeString(uri, 0, nullptr)));
        if (unescaped)
            path = ResolveInside(*t_schemaFolder, libxml::Text(unescaped.get()));
    }
    if (!path)
        return nullptr;
    return __xmlParserInputBufferCreateFilename(path->c_str(), encoding);
}

void Silent(void *, xmlErrorPtr) {}

// The file a schema path leads to, as its compilation opens it: links, "."
// and ".." resolved, a name in another letter case found in its folder. One
// file named two ways is one entry of the cache.
std::string FileOfSchema(const std::string &path) {
    std::error_code ec;
    const fs::path file = fs::absolute(fs::path(path), ec).lexically_normal();
    const fs::path folder = fs::weakly_canonical(file.parent_path(), ec);
    if (ec || !file.has_filename())
        return path;
    const std::optional<fs::path> real = ResolveInside(folder, file.filename().string());
    return (real ? *real : folder / file.filename()).string();
}

// While a schema compiles, ConfinedOpen opens its files. libxml2 keeps the
// file opener per thread; it is put back as it was afterwards.
class CompilingOnThisThread {
public:
    explicit CompilingOnThisThread(const fs::path &folder) {
        t_schemaFolder = &folder;
        // The raw value (null when the default opener is in use), so that it
        // comes back exactly as it was.
        previousOpen_ = xmlParserInputBufferCreateFilenameValue;
        xmlParserInputBufferCreateFilenameDefault(ConfinedOpen);
    }
    ~CompilingOnThisThread() {
        xmlParserInputBufferCreateFilenameDefault(previousOpen_);
        t_schemaFolder = nullptr;
    }
    CompilingOnThisThread(const CompilingOnThisThread &) = delete;
    CompilingOnThisThread &operator=(const CompilingOnThisThread &) = delete;

private:
    xmlParserInputBufferCreateFilenameFunc previousOpen_ = nullptr;
    QuietLibXmlErrors quiet_;
};

} // namespace

CompiledSchema::~CompiledSchema() {
    if (schema_ != nullptr)
        xmlSchemaFree(schema_);
}

SchemaCompilation CompileSchema(const std::string &path) {
    libxml::EnsureInitialised();
    SchemaCompilation result;
    std::error_code ec;
    fs::path file = fs::absolute(fs::path(path), ec).lexically_normal();
    fs::path folder = fs::weakly_canonical(file.parent_path(), ec);
    if (ec)
        folder = file.parent_path();
    file = folder / file.filename();

    xmlResetLastError();
    libxml::SchemaParserCtxtPtr parser(xmlSchemaNewParserCtxt(file.c_str()));
    if (!parser) {
        result.error = "Error: não foi possivel criar um contexto de validação para o Schema" +
                       LibXmlErrorSuffix();
        return result;
    }
    xmlSchemaSetParserStructuredErrors(parser.get(), Silent, nullptr);
    xmlSchema *schema = nullptr;
    {
        CompilingOnThisThread compiling(folder);
        schema = xmlSchemaParse(parser.get());
    }
    if (schema == nullptr) {
        result.error = "Erro: Schema inválido" + LibXmlErrorSuffix();
        return result;
    }
    result.schema = std::make_shared<const CompiledSchema>(schema);
    return result;
}

SchemaCache &SchemaCache::Process() {
    static SchemaCache cache;
    return cache;
}

SchemaCompilation SchemaCache::Get(const std::string &path) {
    const std::string key = FileOfSchema(path);
    std::lock_guard lock(mutex_);
    auto it = schemas_.find(key);
    if (it != schemas_.end())
        return {it->second, {}};
    SchemaCompilation compiled = CompileSchema(path);
    if (compiled.schema)
        schemas_.emplace(key, compiled.schema);
    return compiled;
}

void SchemaCache::Clear() {
    std::lock_guard lock(mutex_);
    schemas_.clear();
}

} // namespace orvo
