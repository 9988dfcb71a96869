// The page's router over the route table (built once, on first render, after core initialisation
// has set the edition).
import { createBrowserRouter, RouterProvider } from 'react-router';
import { buildRoutes } from './routes/route_table';

let router: ReturnType<typeof createBrowserRouter> | null = null;

export function App() {
  router ??= createBrowserRouter(buildRoutes());
  return <RouterProvider router={router} />;
}
App.displayName = 'App';
