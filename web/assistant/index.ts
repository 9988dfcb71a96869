// What the other folders use of this feature: they import it from here, never from a path inside.
export { AgentDockMount } from './AgentDockMount';
export { AskAiButton } from './AskAiButton';
export { isAgentAvailable, useAgentAvailability } from './availability';
