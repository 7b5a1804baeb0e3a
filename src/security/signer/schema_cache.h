#pragma once
// Compiled XSD schemas. A schema is read only from its own folder: its
// includes and imports must name files inside that folder (a difference in
// letter case is tolerated), nothing is fetched from the network.
//
// SchemaCache keeps each compiled schema for the life of the process, keyed
// by the file its path leads to; it is safe to use from several threads (a compiled schema is
// only read while validating, each validation has its own context).

#include <map>
#include <memory>
#include <mutex>
#include <string>

struct _xmlSchema;

namespace orvo {

// A compiled schema; frees the libxml2 schema with it.
class CompiledSchema {
public:
    explicit CompiledSchema(_xmlSchema *schema) : schema_(schema) {}
    ~CompiledSchema();
    CompiledSchema(const CompiledSchema &) = delete;
    CompiledSchema &operator=(const CompiledSchema &) = delete;

    _xmlSchema *get() const { return schema_; }

private:
    _xmlSchema *schema_;
};

// Result of compiling: the schema, or the message of the step that failed
// (with libxml2's error suffix).
struct SchemaCompilation {
    std::shared_ptr<const CompiledSchema> schema;
    std::string error;
};

// Compiles the schema file `path`, resolving its includes inside its folder.
SchemaCompilation CompileSchema(const std::string &path);

class SchemaCache {
public:
    // The process's cache.
    static SchemaCache &Process();

    // The compiled schema of `path`, compiled on first use. A failed
    // compilation is not kept: the next call tries again.
    SchemaCompilation Get(const std::string &path);

    void Clear();

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const CompiledSchema>> schemas_;
};

} // namespace orvo
