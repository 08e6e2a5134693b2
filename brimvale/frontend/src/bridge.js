// The page's one channel to the backend: bound-method calls and backend events over either host.

/** A failure reported by the backend; its message is the backend's error text. */
export class BridgeError extends Error {
  constructor(text) {
    super(String(text ?? ''));
    this.name = 'BridgeError';
  }
}

const handlers = new Map();

function dispatch(name, payload) {
  for (const handler of handlers.get(name) ?? []) {
    try {
      handler(payload);
    } catch (err) {
      console.error(`handler of ${name} failed`, err);
    }
  }
}

function desktopTransport(channel) {
  window.__brimvale_event = (name, payload) => dispatch(name, payload);
  return {
    async call(method, args) {
      let reply;
      try {
        reply = await channel.postMessage(JSON.stringify({ method, args }));
      } catch (err) {
        throw new BridgeError(err?.message ?? err);
      }
      if (reply === undefined || reply === null || reply === '') return null;
      return JSON.parse(reply);
    },
  };
}

function httpTransport() {
  const pending = new Map();
  // A host may send every result to every open stream (a reloading page overlaps its successor),
  // so ids start at a random point to stay apart from other pages' ids.
  let nextId = Math.floor(Math.random() * 2 ** 40) + 1;
  let markOpen;
  // Results travel on the event stream, so no call may start before the stream is listening.
  const opened = new Promise((resolve) => { markOpen = resolve; });
  const source = new EventSource('/bridge/events');
  source.addEventListener('open', () => markOpen());
  source.addEventListener('event', (message) => {
    const { name, payload } = JSON.parse(message.data);
    dispatch(name, payload);
  });
  source.addEventListener('result', (message) => {
    const result = JSON.parse(message.data);
    const waiter = pending.get(result.id);
    if (!waiter) return;
    pending.delete(result.id);
    if (result.ok) waiter.resolve(result.value ?? null);
    else waiter.reject(new BridgeError(result.error));
  });
  return {
    async call(method, args) {
      await opened;
      const id = nextId++;
      const answer = new Promise((resolve, reject) => pending.set(id, { resolve, reject }));
      // A failure may arrive on the stream before the post has returned: until the caller awaits
      // the answer, it must not count as an unhandled rejection.
      answer.catch(() => {});
      try {
        const response = await fetch('/bridge/call', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify({ id, method, args }),
        });
        if (!response.ok) throw new BridgeError(`bridge call refused: HTTP ${response.status}`);
      } catch (err) {
        pending.delete(id);
        throw err instanceof BridgeError ? err : new BridgeError(err?.message ?? err);
      }
      return answer;
    },
  };
}

let transport = null;

function currentTransport() {
  if (!transport) {
    const channel = window.webkit?.messageHandlers?.call;
    transport = channel ? desktopTransport(channel) : httpTransport();
  }
  return transport;
}

/** Calls a bound method of the backend; resolves with its result or rejects with a BridgeError. */
export function call(method, ...args) {
  return currentTransport().call(method, args);
}

/** Subscribes to a backend event; returns a function that ends the subscription. */
export function on(eventName, handler) {
  currentTransport();
  if (!handlers.has(eventName)) handlers.set(eventName, new Set());
  handlers.get(eventName).add(handler);
  return () => handlers.get(eventName)?.delete(handler);
}

/** Whether the host's event interface is in place (it is once the transport is chosen). */
export function eventInterfaceReady() {
  try {
    return currentTransport() !== null;
  } catch {
    return false;
  }
}

/** The text of any failure: the backend's error text, or the message of a page error. */
export function errorText(err) {
  if (err === undefined || err === null) return '';
  if (typeof err === 'string') return err;
  return err.message ?? String(err);
}
