#include "applet/ProcessMessageManager.h"

#include "applet/Logging.h"
#include "utils/XMLParser.h"

HandlerTables& handlerTables() {
    static HandlerTables tables;
    return tables;
}

ProcessorRegistry& processorRegistry() {
    static ProcessorRegistry registry;
    return registry;
}

void ProcessorRegistry::add(const std::wstring& instanceId,
                            std::unique_ptr<ProcessMessageManager> processor) {
    platform::LockGuard lock(mutex_);
    processors_[instanceId] = std::move(processor);
}

ProcessMessageManager* ProcessorRegistry::find(const std::wstring& instanceId) {
    platform::LockGuard lock(mutex_);
    auto it = processors_.find(instanceId);
    return it == processors_.end() ? nullptr : it->second.get();
}

void ProcessorRegistry::destroyAll() {
    std::map<std::wstring, std::unique_ptr<ProcessMessageManager>> doomed;
    {
        platform::LockGuard lock(mutex_);
        doomed.swap(processors_);
    }
    doomed.clear();
}

bool ProcessorRegistry::empty() {
    platform::LockGuard lock(mutex_);
    return processors_.empty();
}

ProcessMessageManager::~ProcessMessageManager() = default;

int ProcessMessageManager::initialize(const std::wstring& initXml, const HostContext* context) {
    if (context != nullptr) {
        sendCallback = context->sendCallback;
        logCallback = context->logCallback;
        hostContextExtra1 = context->extra1;
        hostContextExtra2 = context->extra2;
    }
    UtilityLogger.callback.store(context ? context->logCallback : nullptr);
    UtilityLogger.object.store(nullptr);

    XMLParser parser;
    if (parser.initWithXMLString(initXml)) {
        parser.stringValueForXQuery(L"//CommandLineArguments/appletID", appletID);
        parser.stringValueForXQuery(L"//CommandLineArguments/appletVersion", appletVersion);
        parser.stringValueForXQuery(L"//CommandLineArguments/appletInstanceID", appletInstanceID);
        parser.stringValueForXQuery(L"//CommandLineArguments/appletDIR", appletDIR);
        std::wstring highDpi;
        parser.stringValueForXQuery(L"//CommandLineArguments/isHighDPI", highDpi);
        isHighDPI = highDpi == L"1";
    }
    return 1;
}

int ProcessMessageManager::finalize(const std::wstring&) {
    processorRegistry().destroyAll();
    return 0;
}

bool ProcessMessageManager::dispatch(const std::wstring& messageName, const std::wstring& payload,
                                     HandlerResult& result, const MessageRequest& request) {
    PayloadHandler payloadHandler = nullptr;
    RequestHandler requestHandler = nullptr;
    {
        HandlerTables& tables = handlerTables();
        std::shared_lock lock(tables.mutex);
        if (auto it = tables.payloadHandlers.find(messageName);
            it != tables.payloadHandlers.end()) {
            payloadHandler = it->second;
        } else if (auto rit = tables.requestHandlers.find(messageName);
                   rit != tables.requestHandlers.end()) {
            requestHandler = rit->second;
        }
    }
    HandlerResult fresh;
    if (payloadHandler) {
        (this->*payloadHandler)(fresh, payload);
    } else if (requestHandler) {
        (this->*requestHandler)(fresh, request);
    } else {
        hostLog(kLogWarning, L"ProcessMessageManager", L"MethodNotFound",
                L"WARN: %ls message is not defined", messageName);
        return false;
    }
    result.text = std::move(fresh.text);
    result.status = fresh.status;
    return true;
}

HostSendCallback* ProcessMessageManager::getSendCallbackSlot() { return &sendCallback; }

void ProcessMessageManager::send(std::wstring& reply, MessageRequest& request) {
    if (request.senderId.empty()) request.senderId = appletID;
    if (request.senderVersion.empty()) request.senderVersion = appletVersion;
    if (request.senderInstanceId.empty()) request.senderInstanceId = appletInstanceID;
    SendHostMessage(getSendCallbackSlot(), reply, request);
}

void ProcessMessageManager::sendVariant(std::wstring& reply, const wchar_t* kind,
                                        const std::wstring* targetId,
                                        const std::wstring* targetVersion, const std::wstring& name,
                                        const std::wstring& payload, bool isAsync) {
    PooledRequest request;
    request->targetKind = kind;
    if (targetId) request->targetId = *targetId;
    if (targetVersion) request->targetVersion = *targetVersion;
    request->messageName = name;
    request->payload = payload;
    request->isAsync = isAsync ? 1 : 0;
    send(reply, *request);
}

void ProcessMessageManager::sendToCore(std::wstring& reply, const std::wstring& name,
                                       const std::wstring& payload) {
    sendVariant(reply, L"Core", nullptr, nullptr, name, payload, false);
}

void ProcessMessageManager::sendToCoreAsync(std::wstring& reply, const std::wstring& name,
                                            const std::wstring& payload) {
    sendVariant(reply, L"Core", nullptr, nullptr, name, payload, true);
}

void ProcessMessageManager::sendToContainer(std::wstring& reply, const std::wstring& name,
                                            const std::wstring& payload) {
    sendVariant(reply, L"Container", nullptr, nullptr, name, payload, false);
}

void ProcessMessageManager::sendToContainerAsync(std::wstring& reply, const std::wstring& name,
                                                 const std::wstring& payload) {
    sendVariant(reply, L"Container", nullptr, nullptr, name, payload, true);
}

void ProcessMessageManager::sendToApplet(std::wstring& reply, const std::wstring& targetId,
                                         const std::wstring& targetVersion,
                                         const std::wstring& name, const std::wstring& payload) {
    sendVariant(reply, L"Applet", &targetId, &targetVersion, name, payload, false);
}

void ProcessMessageManager::sendToAppletAsync(std::wstring& reply, const std::wstring& targetId,
                                              const std::wstring& targetVersion,
                                              const std::wstring& name,
                                              const std::wstring& payload) {
    sendVariant(reply, L"Applet", &targetId, &targetVersion, name, payload, true);
}

void ProcessMessageManager::sendToRelatedApplet(std::wstring& reply, const std::wstring& name,
                                                const std::wstring& payload, bool isAsync) {
    MessageRequest request;
    request.targetKind = L"Applet";
    request.messageName = name;
    request.payload = payload;
    request.isAsync = isAsync ? 1 : 0;
    sendRequestToRelatedApplet(reply, request);
}

ProcessMessageManager::AppletRelation ProcessMessageManager::relation() const {
    platform::LockGuard lock(relationMutex_);
    return {relativeName, relativeVersion};
}

void ProcessMessageManager::setRelation(const std::wstring& name, const std::wstring& version) {
    platform::LockGuard lock(relationMutex_);
    relativeName = name;
    relativeVersion = version;
}

void ProcessMessageManager::sendRequestToRelatedApplet(std::wstring& reply,
                                                       const MessageRequest& request) {
    std::wstring name;
    std::wstring version;
    {
        platform::LockGuard lock(relationMutex_);
        name = relativeName;
        version = relativeVersion;
    }
    if (name.empty()) {
        std::wstring relation;
        sendToCore(relation, L"GetAppletRelation", L"");
        XMLParser parser;
        XmlElement root;
        if (parser.initWithXMLString(relation) && parser.getRootNode(root)) {
            auto values = parser.getMapFromNode(root);
            name = values[L"relative_name"];
            version = values[L"relative_version"];
        }
        // Another thread may have learnt the relation meanwhile; once known
        // it stays, whatever this query brought back.
        platform::LockGuard lock(relationMutex_);
        if (relativeName.empty()) {
            relativeName = name;
            relativeVersion = version;
        } else {
            name = relativeName;
            version = relativeVersion;
        }
    }
    MessageRequest copy(request);
    copy.targetId = name;
    copy.targetVersion = version;
    send(reply, copy);
}

int ProcessMessageManager::reserved() { return 0; }
