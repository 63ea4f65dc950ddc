/*
 * Keeps texts by key and answers localization requests from them. load and set fill the same map,
 * lookUp falls back to what the key itself offers, and answer runs lookUp for each requested key
 * and builds the reply XML.
 */
#include "host/LocalizationDictionary.h"

#include "utils/XMLParser.h"

namespace hub {

bool LocalizationDictionary::load(const std::wstring& path) {
    XMLParser parser;
    if (!parser.initWithXMLPath(path)) return false;
    long count = 0;
    XmlNodeList nodes = parser.getNodeListForXQuery(L"//dictionary/text", &count);
    for (long i = 0; i < count; ++i) {
        XmlElement node = parser.getNodeAtIndexFromNodeList(nodes, i);
        auto attributes = parser.getAttrsMapOfNode(node);
        if (auto it = attributes.find(L"key"); it != attributes.end()) {
            // A repeated key takes the last text, and texts already held under other keys stay.
            texts_[it->second] = XMLParser::textOf(node.raw());
        }
    }
    return true;
}

void LocalizationDictionary::set(const std::wstring& key, const std::wstring& text) {
    texts_[key] = text;
}

// For "Menu/File=Open" the map is asked for "Menu/File"; if that is absent the answer is "Open".
// Without "=Open" it is "File", and a key with no slash comes back whole, as npos + 1 wraps to 0.
std::wstring LocalizationDictionary::lookUp(const std::wstring& key) const {
    const std::size_t equals = key.find(L'=');
    const std::wstring bare = key.substr(0, equals);
    if (auto it = texts_.find(bare); it != texts_.end()) return it->second;
    if (equals != std::wstring::npos) return key.substr(equals + 1);
    return bare.substr(bare.rfind(L'/') + 1);
}

std::wstring LocalizationDictionary::answer(const std::wstring& request) const {
    XMLParser in;
    if (!in.initWithXMLString(request)) return {};
    long count = 0;
    XmlNodeList keys = in.getNodeListForXQuery(L"//localize/localizeData/data", &count);
    if (!keys) return {};
    XMLParser out;
    XmlElement root;
    if (!out.initWithXMLString(L"<localizedData/>") || !out.getRootNode(root)) return {};
    for (long i = 0; i < count; ++i) {
        const std::wstring key = XMLParser::textOf(in.getNodeAtIndexFromNodeList(keys, i).raw());
        XmlElement data;
        out.addChildToNode(L"data", lookUp(key), root, data);
        // The key goes back unshortened, default part included, so that it equals the requested
        // text.
        out.addAttributeToNode(data, L"toLocalize", key);
    }
    std::wstring document;
    out.getXMLString(document);
    return document;
}

}  // namespace hub
