// The XML document model over any bytes: load, walk every node, read its
// content and attributes, and serialise it again.
#include "platform/exceptions.h"
#include "serialization/dom/xml_document.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void walk(const orvo::TOrvoXmlNode &node, int depth) {
    (void)node.Content();
    (void)node.Name();
    for (const auto &attribute : node.Attributes())
        (void)attribute.Content();
    if (depth > 200)
        return;
    for (int i = 0; i < node.Childrens().Count(); ++i)
        walk(node.Childrens()[i], depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    orvo::TOrvoXmlDocument doc;
    try {
        doc.LoadFromXml(bytes);
        if (doc.Root() != nullptr) {
            walk(*doc.Root(), 0);
            (void)doc.Xml();
        }
    } catch (const orvo::Exception &) {
    } catch (const std::runtime_error &) {
    }
    return 0;
}
